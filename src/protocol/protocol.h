#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.h"

namespace tovarek {

enum class MouseButton { left, right, middle };
enum class MouseAction { down, up, click };
enum class SystemAction {
    mission_control,
    spotlight,
    screenshot,
    dictation,
    do_not_disturb,
    app_switch_next,
    app_switch_previous,
    volume_up,
    volume_down,
    volume_mute,
    brightness_up,
    brightness_down,
    media_play_pause,
    media_next,
    media_previous,
};

// One decoded phone message. Owns its strings: the frame can be released once decoded.
struct ClientMessage {
    struct Hello {
        std::string device_name;
        // Sent by the touchpad page only, never by the phone app; each is optional, and a
        // member of another JSON type counts as absent, as unknown members always did.
        std::optional<std::string> pairing_secret;  // from the address's fragment
        std::optional<std::string> device_id;       // the device key it holds
        std::optional<std::string> proof;           // HMAC of the challenge's nonce
        bool keeps_key;  // it can keep a device key for later connections (false when value-initialised)
    };
    struct PointerMove {
        double dx = 0;
        double dy = 0;
    };
    struct Scroll {
        double dx = 0;
        double dy = 0;
    };
    struct Zoom {
        double delta = 0;
    };
    struct MouseButton {
        tovarek::MouseButton button = tovarek::MouseButton::left;
        MouseAction action = MouseAction::click;
        // The touchpad page's sticky modifiers ("ctrl", "alt", "shift", "super", ...), held
        // around the click or from the press to its release. Optional, a list of strings or
        // absent; the connection keeps them for the page alone, so the phone app's button
        // messages mean what they always did.
        std::vector<std::string> modifiers{};
    };
    struct KeyTap {
        std::string key;
    };
    struct Shortcut {
        std::vector<std::string> keys;
    };
    struct TextInput {
        std::string text;
    };
    struct DeleteBackward {
        std::uint64_t count = 0;
    };
    struct SystemAction {
        tovarek::SystemAction action = tovarek::SystemAction::mission_control;
    };

    using Kind = std::variant<Hello, PointerMove, Scroll, Zoom, MouseButton, KeyTap, Shortcut,
                              TextInput, DeleteBackward, SystemAction>;
    Kind kind;
};

// Decodes the UTF-8 payload of one text frame. Stateless; safe on any thread. When the
// frame does not decode, the error's message is the first fault met, "... at line L column C".
Result<ClientMessage> parse_client_message(std::string_view text);

// {"serverName":"<name>","type":"connected"}
std::string connected_reply(std::string_view server_name);

// The connected reply to a page let in with a new device key, which it derived itself: only the
// key's public name travels, inside the page's sealed channel.
// {"deviceId":"<id>","serverName":"<name>","type":"connected"}
std::string connected_reply_with_device_id(std::string_view server_name, std::string_view device_id);

// {"message":"<message>","type":"error"}
std::string error_reply(std::string_view message);

}  // namespace tovarek
