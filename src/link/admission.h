#pragma once

#include <optional>
#include <string_view>

namespace tovarek {

// What the first request of a connection asks for.
enum class RequestKind { websocket, page };

// The two request headers that say who is asking. Values as received, without the header name.
struct RequestParties {
    std::optional<std::string_view> host;    // absent when the request has no Host header
    std::optional<std::string_view> origin;  // absent when the request has no Origin header
    bool repeated = false;                   // Host or Origin came more than once
    RequestKind kind = RequestKind::websocket;
};

enum class Admission { accept, refuse };

// Whether a Host header names this computer: an IP address literal (with or without a port),
// "localhost", or own_host_name, each with or without ".local" and letter case ignored. A name
// that points elsewhere is how a page served from another domain reaches us (DNS rebinding).
bool host_names_this_computer(std::string_view host, std::string_view own_host_name);

// The rule for a WebSocket upgrade, and for a plain request: a Host, when there is one, must be
// well formed; an Origin, when there is one, must name the same host and port as the Host header
// under one of the schemes http, https, ws or wss ("null" and every other origin are refused: they
// are pages that are not ours), and that Host must name this computer. A page request's Host must
// name this computer too. Only a browser can be led here by a rebound name, and a browser always
// sends Origin with a WebSocket upgrade: an upgrade without Origin (the phone app) may use any
// well-formed Host. A request without Host passes unless it carries an Origin.
Admission admit(const RequestParties& request, std::string_view own_host_name);

}  // namespace tovarek
