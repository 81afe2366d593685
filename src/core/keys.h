#pragma once

// The keys the phone asks for and the platform presses: named by their macOS virtual key codes
// (the protocol's own numbers), with the modifiers held around them. Shared by the message
// format, the input workers and every system's input device. Header-only.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tovarek {

// The macOS virtual key codes of the keys the agent presses. A phone may send any other 32-bit
// code too; only these have names.
enum class MacKeyCode : std::int32_t {
    equal = 24,
    minus = 27,
    return_key = 36,
    tab = 48,
    space = 49,
    backspace = 51,
    escape = 53,
    fn = 63,
    volume_up = 72,
    volume_down = 73,
    media_previous = 98,
    media_play_pause = 100,
    media_next = 101,
    left = 123,
    right = 124,
    down = 125,
    up = 126,
    brightness_up = 144,
    brightness_down = 145,
    forward_delete = 117,
};

// The modifiers a key may be pressed with. super is the Super (Windows) key where the system has
// one and Command on macOS; command is the Mac's Command, which other systems press as Control
// so that a phone's copy and paste work there too.
enum class Modifier { command, control, option, shift, fn, super };

// Modifiers in the order they are pressed; a repeated one is pressed again.
using Modifiers = std::vector<Modifier>;

// One press of a key, or text typed as it stands, with modifiers held.
struct KeyAction {
    std::variant<MacKeyCode, std::string> key;  // the text is UTF-8
    Modifiers modifiers;
    bool operator==(const KeyAction&) const = default;
};

}  // namespace tovarek
