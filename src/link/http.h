#pragma once

#include <optional>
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

// The answer to a request that is not a WebSocket upgrade and whose Host and Origin have
// passed admit(): the touchpad page and its files for GET and HEAD, 404 for other paths,
// 405 for other methods. host is the request's Host header, which the page's policy names
// as the one place it may open a WebSocket to; absent, the policy says 'self'.
HttpResponse answer_request(std::string_view method, std::string_view target, std::optional<std::string_view> host);

// A short plain-text answer with the given status (400, 403, 404, 405 or 431): its reason
// phrase as the body, and the headers every answer carries (no caching, no type sniffing, a
// policy that allows nothing).
HttpResponse status_response(unsigned status);

}  // namespace tovarek
