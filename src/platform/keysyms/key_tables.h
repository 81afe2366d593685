#pragma once

// How the agent's macOS key codes, modifiers and characters become X keysyms.
// Pure tables: no display is needed. The keysyms are xkbcommon's, whose values are X's own, so
// every Linux device uses them: XTest, the Wayland keyboard and the remote-desktop sessions.

#include <optional>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "platform/input_device.h"
#include "core/keys.h"

namespace tovarek {

using Keysym = unsigned long;  // the same value as X11's KeySym

// The X modifier keys we press; the order is the order of pressing.
enum class XModifier { control, alt, shift, super };

// The keysym for a macOS virtual key code; nothing for codes without one (fn among them).
std::optional<Keysym> keysym_for_key_code(MacKeyCode code);

// "command down" and "control down" both become Control: copy and paste are Control
// shortcuts on Linux; Super is Super. "fn down" has no X counterpart and gives nothing.
std::optional<XModifier> x_modifier_for(Modifier modifier);

// The X modifiers of a using list, in order, each at most once.
std::vector<XModifier> x_modifiers_for(const Modifiers& modifiers);

// The keysym that types a character: Return for line breaks, Tab for tabs, the Latin-1
// keysym where one exists, else the Unicode keysym. Nothing for the control characters that
// no key types (no_key_types).
std::optional<Keysym> keysym_for_character(char32_t c);

// The keysyms that type a text, one per character, without the control characters that no key
// types. Fails, before anything is sent, on text that is not UTF-8.
Result<std::vector<Keysym>> keysyms_for_text(std::string_view utf8);

// The keys of one zoom step on Linux: Control with plus (zoom in) or minus (zoom out).
KeyAction linux_zoom_keys(platform::Zoom zoom);

}  // namespace tovarek
