#include "link/http.h"

namespace tovarek {
namespace {

// The body of a status answer: the reason phrase and a line break, from static storage.
std::string_view status_text(unsigned status) {
    switch (status) {
    case 400: return "Bad Request\n";
    case 403: return "Forbidden\n";
    case 404: return "Not Found\n";
    case 405: return "Method Not Allowed\n";
    case 431: return "Request Header Fields Too Large\n";
    default: return "Error\n";
    }
}

}  // namespace

HttpResponse status_response(unsigned status) {
    return HttpResponse{
        .status = status,
        .content_type = "text/plain; charset=utf-8",
        .body = status_text(status),
        .headers = {{"Cache-Control", "no-store"},
                    {"X-Content-Type-Options", "nosniff"},
                    {"Content-Security-Policy", "default-src 'none'; frame-ancestors 'none'"}},
    };
}

}  // namespace tovarek
