#include "platform/windows/key_tables.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <utility>

#include "core/utf8.h"

namespace tovarek::windows {
namespace {

// Windows' own values (winuser.h), spelled out so that the table reads without the header.
constexpr VirtualKey vk_back = 0x08, vk_tab = 0x09, vk_return = 0x0D, vk_shift = 0x10, vk_control = 0x11,
                     vk_menu = 0x12, vk_escape = 0x1B, vk_space = 0x20, vk_left = 0x25, vk_up = 0x26,
                     vk_right = 0x27, vk_down = 0x28, vk_delete = 0x2E, vk_volume_down = 0xAE,
                     vk_volume_up = 0xAF, vk_media_next = 0xB0, vk_media_previous = 0xB1,
                     vk_media_play_pause = 0xB3, vk_oem_plus = 0xBB, vk_oem_comma = 0xBC,
                     vk_oem_minus = 0xBD, vk_oem_period = 0xBE;

// Brightness has no virtual key on Windows: those two codes go through WMI instead.
constexpr std::array<std::pair<MacKeyCode, VirtualKey>, 17> key_codes{{
    {MacKeyCode::up, vk_up},
    {MacKeyCode::down, vk_down},
    {MacKeyCode::left, vk_left},
    {MacKeyCode::right, vk_right},
    {MacKeyCode::tab, vk_tab},
    {MacKeyCode::escape, vk_escape},
    {MacKeyCode::return_key, vk_return},
    {MacKeyCode::space, vk_space},
    {MacKeyCode::backspace, vk_back},
    {MacKeyCode::forward_delete, vk_delete},
    {MacKeyCode::equal, vk_oem_plus},
    {MacKeyCode::minus, vk_oem_minus},
    {MacKeyCode::volume_up, vk_volume_up},
    {MacKeyCode::volume_down, vk_volume_down},
    {MacKeyCode::media_play_pause, vk_media_play_pause},
    {MacKeyCode::media_next, vk_media_next},
    {MacKeyCode::media_previous, vk_media_previous},
}};

}  // namespace

std::optional<VirtualKey> virtual_key_for(MacKeyCode code) {
    for (const auto& [key_code, key] : key_codes) {
        if (key_code == code) return key;
    }
    return std::nullopt;
}

bool is_extended_key(VirtualKey key) {
    switch (key) {
    case vk_left:
    case vk_up:
    case vk_right:
    case vk_down:
    case vk_delete:
    case 0x21:  // Page Up
    case 0x22:  // Page Down
    case 0x23:  // End
    case 0x24:  // Home
    case 0x2D:  // Insert
    case 0x5B:  // left Windows key
        return true;
    default: return false;
    }
}

std::optional<VirtualKey> modifier_key_for(Modifier modifier) {
    switch (modifier) {
    case Modifier::command:
    case Modifier::control: return vk_control;
    case Modifier::option: return vk_menu;
    case Modifier::shift: return vk_shift;
    case Modifier::super: return 0x5B;  // the left Windows key
    case Modifier::fn: return std::nullopt;
    }
    return std::nullopt;
}

std::vector<VirtualKey> modifier_keys_for(const Modifiers& words) {
    std::vector<VirtualKey> keys;
    for (const Modifier word : words) {
        const auto key = modifier_key_for(word);
        if (key && std::find(keys.begin(), keys.end(), *key) == keys.end()) keys.push_back(*key);
    }
    return keys;
}

std::optional<LayoutKey> shortcut_key_for(char32_t c) {
    if (c >= U'a' && c <= U'z') return LayoutKey{static_cast<VirtualKey>(c - U'a' + U'A'), false};
    if (c >= U'A' && c <= U'Z') return LayoutKey{static_cast<VirtualKey>(c), true};
    if (c >= U'0' && c <= U'9') return LayoutKey{static_cast<VirtualKey>(c), false};
    switch (c) {
    case U' ': return LayoutKey{vk_space, false};
    case U'+':
    case U'=': return LayoutKey{vk_oem_plus, false};
    case U'-': return LayoutKey{vk_oem_minus, false};
    case U',': return LayoutKey{vk_oem_comma, false};
    case U'.': return LayoutKey{vk_oem_period, false};
    default: return std::nullopt;
    }
}

Result<std::vector<TypingStep>> typing_steps_for(std::string_view utf8) {
    std::vector<TypingStep> steps;
    steps.reserve(utf8.size());
    while (!utf8.empty()) {
        const DecodedCodePoint next = decode_next(utf8);
        if (!next.valid) return Error{"the text is not valid UTF-8", ErrorKind::damaged};
        utf8.remove_prefix(next.length);
        const char32_t c = next.code_point;
        if (c == U'\n' || c == U'\r') {
            steps.emplace_back(TypedKey{vk_return});
        } else if (c == U'\t') {
            steps.emplace_back(TypedKey{vk_tab});
        } else if (no_key_types(c)) {
            continue;  // left out, as on every system; the input worker names it
        } else if (c >= 0x10000) {
            const char32_t v = c - 0x10000;
            steps.emplace_back(TypedCharacter{{static_cast<char16_t>(0xD800 + (v >> 10)),
                                               static_cast<char16_t>(0xDC00 + (v & 0x3FF))}});
        } else {
            steps.emplace_back(TypedCharacter{{static_cast<char16_t>(c)}});
        }
    }
    return steps;
}

}  // namespace tovarek::windows
