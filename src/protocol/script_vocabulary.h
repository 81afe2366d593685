#pragma once

// The words of the System Events scripts: the agent writes them, and the Linux osascript
// helper and the agent's Wayland keyboard read them. Key codes, modifier words, the script
// wording and the volume scripts are written here once, so that the sides cannot drift apart.
// Header-only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/keys.h"

namespace tovarek {

inline constexpr std::array<std::pair<Modifier, std::string_view>, 5> modifier_words{{
    {Modifier::command, "command down"},
    {Modifier::control, "control down"},
    {Modifier::option, "option down"},
    {Modifier::shift, "shift down"},
    {Modifier::fn, "fn down"},
}};

static_assert(modifier_words[static_cast<std::size_t>(Modifier::fn)].first == Modifier::fn);

constexpr std::string_view modifier_word(Modifier modifier) {
    return modifier_words[static_cast<std::size_t>(modifier)].second;
}

enum class VolumeScript {
    query_muted,  // answers "true" or "false"
    mute,
    unmute,
};

inline constexpr std::array<std::pair<VolumeScript, std::string_view>, 3> volume_scripts{{
    {VolumeScript::query_muted, "output muted of (get volume settings)"},
    {VolumeScript::mute, "set volume with output muted"},
    {VolumeScript::unmute, "set volume without output muted"},
}};

static_assert(volume_scripts[static_cast<std::size_t>(VolumeScript::unmute)].first == VolumeScript::unmute);

constexpr std::string_view volume_script_text(VolumeScript script) {
    return volume_scripts[static_cast<std::size_t>(script)].second;
}

// Everything the agent asks osascript to do.
using Script = std::variant<KeyAction, VolumeScript>;

// The wording of a key script:
//   tell application "System Events" to key code 48 using {command down, shift down}
//   tell application "System Events" to keystroke "text" using {command down}
// The using clause is left out when there are no modifiers. Inside the literal a backslash
// and a double quote are each preceded by a backslash; every other character, line breaks
// and tabs included, stands as it is.
namespace script_words {
inline constexpr std::string_view tell = "tell application \"System Events\" to ";
inline constexpr std::string_view key_code = "key code ";
inline constexpr std::string_view keystroke = "keystroke ";
inline constexpr std::string_view using_open = " using {";
inline constexpr std::string_view using_separator = ", ";
inline constexpr std::string_view using_close = "}";
inline constexpr char quote = '"';
inline constexpr char escape = '\\';
}  // namespace script_words

}  // namespace tovarek
