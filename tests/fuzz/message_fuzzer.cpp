// Feeds arbitrary frames to the phone message decoder.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "protocol/json.h"
#include "protocol/protocol.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// A decoded name goes back out in the connected reply; the reply must read back as the same text.
void check_reply(const std::string& name) {
    const auto reply = tovarek::json::parse(tovarek::connected_reply(name));
    check(reply.ok());
    const auto* server_name = reply->member("serverName");
    check(server_name != nullptr && server_name->text == name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto result = tovarek::parse_client_message(text);
    if (!result) {
        check(result.error().message.find(" at line ") != std::string::npos);
        check_reply(result.error().message);
        return 0;
    }
    // Whatever decodes as a message is also one well-formed JSON value.
    check(tovarek::json::parse(text).ok());
    const auto& kind = result->kind;
    if (const auto* hello = std::get_if<tovarek::ClientMessage::Hello>(&kind)) check_reply(hello->device_name);
    if (const auto* input = std::get_if<tovarek::ClientMessage::TextInput>(&kind)) check_reply(input->text);
    return 0;
}
