#pragma once

// The scripts our osascript understands: the exact System Events and volume texts the
// agent emits. They are parsed by a strict grammar and never evaluated.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tovarek::helper {

// Longest script accepted; longer ones are refused before any parsing.
inline constexpr std::size_t max_script_bytes = 1 << 20;

// The words allowed inside `using {...}`.
enum class ModifierWord { command, control, option, shift, fn };

// tell application "System Events" to key code N [using {...}]
struct KeyCodeCommand {
    std::int32_t code = 0;
    std::vector<ModifierWord> modifiers;  // in the script's order, duplicates kept
    bool operator==(const KeyCodeCommand&) const = default;
};

// tell application "System Events" to keystroke "text" [using {...}]
struct KeystrokeCommand {
    std::u32string text;  // the literal's characters, escapes resolved
    std::vector<ModifierWord> modifiers;
    bool operator==(const KeystrokeCommand&) const = default;
};

enum class VolumeCommand {
    query_muted,  // output muted of (get volume settings)
    mute,         // set volume with output muted
    unmute,       // set volume without output muted
};

using Command = std::variant<KeyCodeCommand, KeystrokeCommand, VolumeCommand>;

struct ParsedScript {
    std::optional<Command> command;  // nothing when the script is refused
    std::string error;               // why it was refused
};

ParsedScript parse_script(std::string_view script);

}  // namespace tovarek::helper
