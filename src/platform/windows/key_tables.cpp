/*
 * Translates the agent's macOS key codes, modifiers and characters into Windows virtual keys and
 * UTF-16 units, posting nothing. virtual_key_for, modifier_keys_for and shortcut_key_for are fixed
 * lookups. typing_steps_for decodes UTF-8 into TypedKey and TypedCharacter steps, which input_plan
 * then turns into INPUT records.
 */
#include "platform/windows/key_tables.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <utility>

#include "core/utf8.h"

namespace tovarek::windows {
namespace {

// Brightness has no virtual key on Windows: those two codes go through WMI instead.
constexpr std::array<std::pair<MacKeyCode, VirtualKey>, 17> key_codes{{
    {MacKeyCode::up, vk::up},
    {MacKeyCode::down, vk::down},
    {MacKeyCode::left, vk::left},
    {MacKeyCode::right, vk::right},
    {MacKeyCode::tab, vk::tab},
    {MacKeyCode::escape, vk::escape},
    {MacKeyCode::return_key, vk::return_key},
    {MacKeyCode::space, vk::space},
    {MacKeyCode::backspace, vk::back},
    {MacKeyCode::forward_delete, vk::delete_key},
    {MacKeyCode::equal, vk::oem_plus},
    {MacKeyCode::minus, vk::oem_minus},
    {MacKeyCode::volume_up, vk::volume_up},
    {MacKeyCode::volume_down, vk::volume_down},
    {MacKeyCode::media_play_pause, vk::media_play_pause},
    {MacKeyCode::media_next, vk::media_next},
    {MacKeyCode::media_previous, vk::media_previous},
}};

}  // namespace

std::optional<VirtualKey> virtual_key_for(MacKeyCode code) {
    // A linear scan over the 17 pairs; a code not in the table, brightness among them, gives
    // nothing.
    for (const auto& [key_code, key] : key_codes) {
        if (key_code == code) return key;
    }
    return std::nullopt;
}

bool is_extended_key(VirtualKey key) {
    // The flag tells Windows these are the dedicated keys rather than the number-pad keys that
    // share their scan codes.
    switch (key) {
    case vk::left:
    case vk::up:
    case vk::right:
    case vk::down:
    case vk::delete_key:
    case 0x21:  // Page Up
    case 0x22:  // Page Down
    case 0x23:  // End
    case 0x24:  // Home
    case 0x2D:  // Insert
    case vk::left_windows:
        return true;
    default: return false;
    }
}

std::optional<VirtualKey> modifier_key_for(Modifier modifier) {
    switch (modifier) {
    case Modifier::command:
    case Modifier::control: return vk::control;
    case Modifier::option: return vk::menu;
    case Modifier::shift: return vk::shift;
    case Modifier::super: return vk::left_windows;
    case Modifier::fn: return std::nullopt;
    }
    return std::nullopt;
}

std::vector<VirtualKey> modifier_keys_for(const Modifiers& words) {
    std::vector<VirtualKey> keys;
    for (const Modifier word : words) {
        const auto key = modifier_key_for(word);
        // Duplicates are dropped by key, not by modifier, so command and control together give one
        // Control.
        if (key && std::find(keys.begin(), keys.end(), *key) == keys.end()) keys.push_back(*key);
    }
    return keys;
}

std::optional<LayoutKey> shortcut_key_for(char32_t c) {
    // A letter's virtual key is its capital's ASCII code. So 'a' becomes 'A' (0x41) without Shift,
    // and 'A' is the same key with Shift.
    if (c >= U'a' && c <= U'z') return LayoutKey{static_cast<VirtualKey>(c - U'a' + U'A'), false};
    if (c >= U'A' && c <= U'Z') return LayoutKey{static_cast<VirtualKey>(c), true};
    // Digit keys likewise use the ASCII codes of '0' to '9'.
    if (c >= U'0' && c <= U'9') return LayoutKey{static_cast<VirtualKey>(c), false};
    switch (c) {
    case U' ': return LayoutKey{vk::space, false};
    case U'+':
    // Plus and equals share the "=+" key without Shift, so Ctrl with "+" reaches the key that
    // applications read as zoom in.
    case U'=': return LayoutKey{vk::oem_plus, false};
    case U'-': return LayoutKey{vk::oem_minus, false};
    case U',': return LayoutKey{vk::oem_comma, false};
    case U'.': return LayoutKey{vk::oem_period, false};
    default: return std::nullopt;
    }
}

Result<std::vector<TypingStep>> typing_steps_for(std::string_view utf8) {
    std::vector<TypingStep> steps;
    // Each step consumes at least one byte, so the byte count bounds the number of steps.
    steps.reserve(utf8.size());
    while (!utf8.empty()) {
        const DecodedCodePoint next = decode_next(utf8);
        // Decoding stops at the first bad sequence, and none of the text before it is returned.
        if (!next.valid) return Error{"the text is not valid UTF-8", ErrorKind::damaged};
        utf8.remove_prefix(next.length);
        const char32_t c = next.code_point;
        // Each '\n' and each '\r' becomes its own Return tap.
        if (c == U'\n' || c == U'\r') {
            steps.emplace_back(TypedKey{vk::return_key});
        } else if (c == U'\t') {
            steps.emplace_back(TypedKey{vk::tab});
        } else if (no_key_types(c)) {
            continue;  // left out, as on every system; the input worker names it
        } else if (c >= 0x10000) {
            const char32_t v = c - 0x10000;
            // Splits into a surrogate pair kept in one step. For example, U+1F600 gives v =
            // 0xF600, high unit 0xD83D and low unit 0xDE00.
            steps.emplace_back(TypedCharacter{{static_cast<char16_t>(0xD800 + (v >> 10)),
                                               static_cast<char16_t>(0xDC00 + (v & 0x3FF))}});
        } else {
            steps.emplace_back(TypedCharacter{{static_cast<char16_t>(c)}});
        }
    }
    return steps;
}

}  // namespace tovarek::windows
