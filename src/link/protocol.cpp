#include "link/protocol.h"

#include "link/json.h"

namespace tovarek {

DecodeResult parse_client_message(std::string_view) { return DecodeFailure{"not implemented"}; }

std::string connected_reply(std::string_view server_name) {
    std::string out = "{\"serverName\":";
    json::append_quoted(out, server_name);
    out += ",\"type\":\"connected\"}";
    return out;
}

std::string error_reply(std::string_view message) {
    std::string out = "{\"message\":";
    json::append_quoted(out, message);
    out += ",\"type\":\"error\"}";
    return out;
}

}  // namespace tovarek
