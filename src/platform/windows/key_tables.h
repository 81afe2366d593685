#pragma once

// How the agent's macOS key codes, modifiers and characters become Windows virtual keys and
// UTF-16 text. Pure tables: nothing is posted, so unit tests run them as they are.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.h"
#include "core/keys.h"
#include "platform/windows/virtual_keys.h"

namespace tovarek::windows {

// The virtual key for a macOS key code; nothing for codes without one (fn among them).
std::optional<VirtualKey> virtual_key_for(MacKeyCode code);

// Keys that Windows reports with the extended-key flag (arrows, Delete): without it an arrow
// arrives as its number-pad twin.
bool is_extended_key(VirtualKey key);

// "command down" and "control down" both become Ctrl: copy and paste are Ctrl shortcuts on
// Windows. "option down" is Alt, "shift down" Shift; "fn down" has no Windows counterpart.
std::optional<VirtualKey> modifier_key_for(Modifier modifier);

// The modifier keys of a using list, in order, each at most once.
std::vector<VirtualKey> modifier_keys_for(const Modifiers& modifiers);

// Where a keyboard types a character: its key, and whether Shift is held for it.
struct LayoutKey {
    VirtualKey key = 0;
    bool shift = false;
    bool operator==(const LayoutKey&) const = default;
};

// The key of a one-character shortcut where it is the same on every keyboard layout: letters
// (capitals with Shift), digits, space, plus and equals (the "=+" key, which applications read
// as zoom in with Ctrl), minus, comma, period. Nothing else: the backend then asks the user's
// layout (VkKeyScanW).
std::optional<LayoutKey> shortcut_key_for(char32_t c);

// One step of typing: a key tapped (Return for a line break, Tab for a tab), or one character
// as its UTF-16 units, a surrogate pair kept together.
struct TypedKey {
    VirtualKey key;
    bool operator==(const TypedKey&) const = default;
};
struct TypedCharacter {
    std::vector<char16_t> units;  // one, or a surrogate pair
    bool operator==(const TypedCharacter&) const = default;
};
using TypingStep = std::variant<TypedKey, TypedCharacter>;

// The steps that type a text. Fails on text that is not UTF-8 and on a control character that
// no key types.
Result<std::vector<TypingStep>> typing_steps_for(std::string_view utf8);

}  // namespace tovarek::windows
