#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "input/applescript.h"

namespace tovarek {

// A copy with the ASCII letters A-Z lowered; every other byte, non-ASCII too, unchanged.
std::string ascii_lower(std::string_view text);

// The macOS virtual key code of a named key ("up", "tab", "enter", "=", ...), matched
// exactly; callers lower the name first.
std::optional<std::int32_t> macos_key_code(std::string_view name);

// Presses a key name with modifiers: a named key as its key code, a single ASCII character
// as a keystroke (lowered). Anything else runs nothing. True when the script ran and succeeded.
bool press_macos_key(std::string_view key, const ModifierList& modifiers);

// One press and release of a key name, without modifiers.
bool send_macos_key_tap(std::string_view key);

}  // namespace tovarek
