/*
 * Turns the agent's key codes, modifiers and characters into X keysyms through fixed tables and
 * arithmetic, with no display involved. keysyms_for_text decodes UTF-8 and runs each code point
 * through keysym_for_character, and x_modifiers_for folds a list of modifier words through
 * x_modifier_for into an ordered list without repeats.
 */
#include "platform/keysyms/key_tables.h"

#include "core/utf8.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace tovarek {
namespace {

// Searched linearly by keysym_for_key_code; a key code absent from these 19 pairs has no keysym.
constexpr std::array<std::pair<MacKeyCode, Keysym>, 19> key_codes{{
    {MacKeyCode::up, XKB_KEY_Up},
    {MacKeyCode::down, XKB_KEY_Down},
    {MacKeyCode::left, XKB_KEY_Left},
    {MacKeyCode::right, XKB_KEY_Right},
    {MacKeyCode::tab, XKB_KEY_Tab},
    {MacKeyCode::escape, XKB_KEY_Escape},
    {MacKeyCode::return_key, XKB_KEY_Return},
    {MacKeyCode::space, XKB_KEY_space},
    {MacKeyCode::backspace, XKB_KEY_BackSpace},
    {MacKeyCode::forward_delete, XKB_KEY_Delete},
    {MacKeyCode::equal, XKB_KEY_equal},
    {MacKeyCode::minus, XKB_KEY_minus},
    {MacKeyCode::volume_up, XKB_KEY_XF86AudioRaiseVolume},
    {MacKeyCode::volume_down, XKB_KEY_XF86AudioLowerVolume},
    {MacKeyCode::brightness_up, XKB_KEY_XF86MonBrightnessUp},
    {MacKeyCode::brightness_down, XKB_KEY_XF86MonBrightnessDown},
    {MacKeyCode::media_play_pause, XKB_KEY_XF86AudioPlay},
    {MacKeyCode::media_next, XKB_KEY_XF86AudioNext},
    {MacKeyCode::media_previous, XKB_KEY_XF86AudioPrev},
}};

constexpr Keysym unicode_keysym_base = 0x01000000;

}  // namespace

std::optional<Keysym> keysym_for_key_code(MacKeyCode code) {
    for (const auto& [key_code, keysym] : key_codes) {
        if (key_code == code) return keysym;
    }
    return std::nullopt;
}

std::optional<XModifier> x_modifier_for(Modifier modifier) {
    switch (modifier) {
        case Modifier::command:
        // Command and Control share one X modifier, so a list with both yields Control only once.
        case Modifier::control: return XModifier::control;
        case Modifier::option: return XModifier::alt;
        case Modifier::shift: return XModifier::shift;
        case Modifier::super: return XModifier::super;
        case Modifier::fn: return std::nullopt;
    }
    // Reached only for a value outside the enumeration.
    return std::nullopt;
}

// Keeps the order of first appearance: command, shift, control gives control, shift, with the
// second control dropped.
std::vector<XModifier> x_modifiers_for(const Modifiers& words) {
    std::vector<XModifier> modifiers;
    for (const Modifier word : words) {
        const auto modifier = x_modifier_for(word);
        if (modifier && std::find(modifiers.begin(), modifiers.end(), *modifier) == modifiers.end()) {
            modifiers.push_back(*modifier);
        }
    }
    return modifiers;
}

std::optional<Keysym> keysym_for_character(char32_t c) {
    // Line breaks and tabs are tested before no_key_types, so they give Return and Tab whatever
    // that check says about them.
    if (c == U'\n' || c == U'\r') return XKB_KEY_Return;
    if (c == U'\t') return XKB_KEY_Tab;
    if (no_key_types(c) || c > 0x10FFFF) return std::nullopt;
    // Latin-1 characters are their own keysyms: é, 0xE9, gives 0xE9, while € at U+20AC gives
    // 0x010020AC through the Unicode base.
    if (c <= 0xFF) return c;  // the Latin-1 keysyms are their characters
    return unicode_keysym_base + c;
}

Result<std::vector<Keysym>> keysyms_for_text(std::string_view utf8) {
    std::vector<Keysym> keysyms;
    // The byte count bounds the keysym count, since each code point takes at least one byte.
    keysyms.reserve(utf8.size());
    while (!utf8.empty()) {
        const DecodedCodePoint next = decode_next(utf8);
        // Any bad sequence fails the whole text and the keysyms gathered so far are dropped, so
        // nothing is half typed; empty text gives an empty list.
        if (!next.valid) return Error{"the text is not valid UTF-8"};
        utf8.remove_prefix(next.length);
        // A control character no key types is left out; the input worker says which.
        if (const auto keysym = keysym_for_character(next.code_point)) keysyms.push_back(*keysym);
    }
    return keysyms;
}

KeyAction linux_zoom_keys(platform::Zoom zoom) {
    // The plus and minus go as text, so the keymap decides which key, and whether Shift, types
    // them.
    return {std::string(zoom == platform::Zoom::in ? "+" : "-"), {Modifier::control}};
}

}  // namespace tovarek
