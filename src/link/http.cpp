#include "link/http.h"

#include <array>
#include <span>

#include "link/page_files.h"

namespace tovarek {
namespace {

struct PageFile {
    std::string_view path;
    std::string_view content_type;
    std::span<const unsigned char> (*bytes)();
};

constexpr std::array<PageFile, 8> page = {{
    {"/", "text/html; charset=utf-8", page_files::index_html},
    {"/touchpad.css", "text/css; charset=utf-8", page_files::touchpad_css},
    {"/touchpad.js", "text/javascript; charset=utf-8", page_files::touchpad_js},
    {"/pairing.js", "text/javascript; charset=utf-8", page_files::pairing_js},
    {"/sha256.js", "text/javascript; charset=utf-8", page_files::sha256_js},
    {"/nacl-fast.js", "text/javascript; charset=utf-8", page_files::nacl_js},
    {"/manifest.webmanifest", "application/manifest+json", page_files::manifest},
    {"/icon.png", "image/png", page_files::icon_png},
}};

// The reason phrase and a line break, from static storage.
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

// The page may load only its own files and talk only to the agent that served it.
std::string page_policy(std::optional<std::string_view> host) {
    // 'self' covers ws: only in newer browsers, so the socket's address is named as well.
    const std::string socket = host ? " ws://" + std::string(*host) : std::string();
    return "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; manifest-src 'self'; "
           "connect-src 'self'" + socket + "; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

void add_common_headers(HttpResponse& response, std::string policy) {
    response.headers.emplace_back("Cache-Control", "no-store");
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    response.headers.emplace_back("Content-Security-Policy", std::move(policy));
    response.headers.emplace_back("Referrer-Policy", "no-referrer");
}

}  // namespace

HttpResponse answer_request(std::string_view method, std::string_view target, std::optional<std::string_view> host) {
    const bool head = method == "HEAD";
    if (method != "GET" && !head) {
        HttpResponse response = status_response(405);
        response.headers.emplace_back("Allow", "GET, HEAD");
        return response;
    }
    // A query changes nothing: the home-screen shortcut may add one.
    const std::string_view path = target.substr(0, target.find('?'));
    for (const PageFile& file : page) {
        if (file.path != path) continue;
        const auto bytes = file.bytes();
        HttpResponse response{
            .status = 200,
            .content_type = file.content_type,
            .body = {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
            .send_body = !head,
            .headers = {},
        };
        add_common_headers(response, page_policy(host));
        return response;
    }
    HttpResponse response = status_response(404);
    response.send_body = !head;
    return response;
}

HttpResponse status_response(unsigned status) {
    HttpResponse response{
        .status = status,
        .content_type = "text/plain; charset=utf-8",
        .body = status_text(status),
        .send_body = true,
        .headers = {},
    };
    add_common_headers(response, "default-src 'none'; frame-ancestors 'none'");
    return response;
}

}  // namespace tovarek
