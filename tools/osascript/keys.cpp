#include "osascript/keys.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <utility>

namespace tovarek::helper {
namespace {

constexpr std::array<std::pair<std::int32_t, Keysym>, 18> key_codes{{
    {126, XK_Up},
    {125, XK_Down},
    {123, XK_Left},
    {124, XK_Right},
    {48, XK_Tab},
    {53, XK_Escape},
    {36, XK_Return},
    {49, XK_space},
    {51, XK_BackSpace},
    {24, XK_equal},
    {27, XK_minus},
    {72, XF86XK_AudioRaiseVolume},
    {73, XF86XK_AudioLowerVolume},
    {144, XF86XK_MonBrightnessUp},
    {145, XF86XK_MonBrightnessDown},
    {100, XF86XK_AudioPlay},
    {101, XF86XK_AudioNext},
    {98, XF86XK_AudioPrev},
}};

constexpr Keysym unicode_keysym_base = 0x01000000;

}  // namespace

std::optional<Keysym> keysym_for_key_code(std::int32_t code) {
    for (const auto& [key_code, keysym] : key_codes) {
        if (key_code == code) return keysym;
    }
    return std::nullopt;
}

std::optional<XModifier> x_modifier_for(ModifierWord word) {
    switch (word) {
        case ModifierWord::command:
        case ModifierWord::control: return XModifier::control;
        case ModifierWord::option: return XModifier::alt;
        case ModifierWord::shift: return XModifier::shift;
        case ModifierWord::fn: return std::nullopt;
    }
    return std::nullopt;
}

std::vector<XModifier> x_modifiers_for(const std::vector<ModifierWord>& words) {
    std::vector<XModifier> modifiers;
    for (const ModifierWord word : words) {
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
