#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovarek {

// One answer to a plain HTTP request on the phone port; the connection closes after it.
struct HttpResponse {
    unsigned status = 200;
    std::string_view content_type;
    std::string_view body;      // static storage: an embedded file or a fixed text
    bool send_body = true;      // false for HEAD: Content-Length still gives the body's size
    // Headers beyond Content-Type and Content-Length, every one of them sent.
    std::vector<std::pair<std::string_view, std::string>> headers;
};

// A short plain-text answer with the given status: its reason phrase as the body, and the
// headers every answer carries (no caching, no type sniffing, a policy that allows nothing).
HttpResponse status_response(unsigned status);

}  // namespace tovarek
