#include "osascript/keys.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <utility>

namespace tovarek::helper {
namespace {

constexpr std::array<std::pair<MacKeyCode, Keysym>, 18> key_codes{{
    {MacKeyCode::up, XK_Up},
    {MacKeyCode::down, XK_Down},
    {MacKeyCode::left, XK_Left},
    {MacKeyCode::right, XK_Right},
    {MacKeyCode::tab, XK_Tab},
    {MacKeyCode::escape, XK_Escape},
    {MacKeyCode::return_key, XK_Return},
    {MacKeyCode::space, XK_space},
    {MacKeyCode::backspace, XK_BackSpace},
    {MacKeyCode::equal, XK_equal},
    {MacKeyCode::minus, XK_minus},
    {MacKeyCode::volume_up, XF86XK_AudioRaiseVolume},
    {MacKeyCode::volume_down, XF86XK_AudioLowerVolume},
    {MacKeyCode::brightness_up, XF86XK_MonBrightnessUp},
    {MacKeyCode::brightness_down, XF86XK_MonBrightnessDown},
    {MacKeyCode::media_play_pause, XF86XK_AudioPlay},
    {MacKeyCode::media_next, XF86XK_AudioNext},
    {MacKeyCode::media_previous, XF86XK_AudioPrev},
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
        case Modifier::control: return XModifier::control;
        case Modifier::option: return XModifier::alt;
        case Modifier::shift: return XModifier::shift;
        case Modifier::fn: return std::nullopt;
    }
    return std::nullopt;
}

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
    if (c == U'\n' || c == U'\r') return XK_Return;
    if (c == U'\t') return XK_Tab;
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return c;
    if (c < 0xA0 || c > 0x10FFFF) return std::nullopt;
    return unicode_keysym_base + c;
}

}  // namespace tovarek::helper
