#include "platform/x11/keymap.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/x11/xcb_reply.h"

namespace tovarek::platform::x11 {
namespace {

constexpr Keysym no_symbol = 0;

// The two first-group levels of a key, with the core rule that a lone keysym with a case
// stands for its lower case plain and its upper case shifted.
std::pair<Keysym, Keysym> first_group_levels(const Keymap& keymap, std::size_t index) {
    const Keysym* syms = keymap.keysyms.data() + index * static_cast<std::size_t>(keymap.keysyms_per_keycode);
    const Keysym plain = syms[0];
    const Keysym shifted = keymap.keysyms_per_keycode > 1 ? syms[1] : no_symbol;
    if (shifted != no_symbol || plain == no_symbol) return {plain, shifted};
    const auto sym = static_cast<xkb_keysym_t>(plain);
    return {xkb_keysym_to_lower(sym), xkb_keysym_to_upper(sym)};
}

}  // namespace

Result<Keymap> read_keymap(xcb_connection_t* connection) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    Keymap keymap;
    keymap.min_keycode = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const auto mapping_cookie = xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<std::uint8_t>(count));
    const auto modifiers_cookie = xcb_get_modifier_mapping(connection);
    XcbReply<xcb_get_keyboard_mapping_reply_t> mapping(
        xcb_get_keyboard_mapping_reply(connection, mapping_cookie, nullptr));
    XcbReply<xcb_get_modifier_mapping_reply_t> modifiers(
        xcb_get_modifier_mapping_reply(connection, modifiers_cookie, nullptr));
    if (!mapping || !modifiers || mapping->keysyms_per_keycode < 1) return Error{"cannot read the keymap"};
    keymap.keysyms_per_keycode = mapping->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int length = xcb_get_keyboard_mapping_keysyms_length(mapping.get());
    if (length < count * keymap.keysyms_per_keycode) return Error{"cannot read the keymap"};
    keymap.keysyms.assign(syms, syms + static_cast<std::size_t>(count) * keymap.keysyms_per_keycode);

    const xcb_keycode_t* modifier_keys = xcb_get_modifier_mapping_keycodes(modifiers.get());
    const xcb_keycode_t* modifier_end = modifier_keys + xcb_get_modifier_mapping_keycodes_length(modifiers.get());
    for (int i = 0; i < count; ++i) {
        const auto first = keymap.keysyms.begin() + static_cast<std::ptrdiff_t>(i) * keymap.keysyms_per_keycode;
        const bool empty = std::all_of(first, first + keymap.keysyms_per_keycode,
                                       [](Keysym sym) { return sym == no_symbol; });
        const auto keycode = static_cast<std::uint8_t>(keymap.min_keycode + i);
        if (empty && std::find(modifier_keys, modifier_end, keycode) == modifier_end) keymap.spare.push_back(keycode);
    }
    return keymap;
}

std::optional<KeyPlace> find_keysym(const Keymap& keymap, Keysym keysym) {
    if (keysym == no_symbol || keymap.keysyms_per_keycode < 1) return std::nullopt;
    const std::size_t count = keymap.keysyms.size() / static_cast<std::size_t>(keymap.keysyms_per_keycode);
    std::optional<KeyPlace> shifted_match;
    for (std::size_t i = 0; i < count; ++i) {
        const auto keycode = static_cast<std::uint32_t>(keymap.min_keycode + static_cast<int>(i));
        const auto [plain, shifted] = first_group_levels(keymap, i);
        if (plain == keysym) return KeyPlace{keycode, false};
        if (shifted == keysym && !shifted_match) shifted_match = KeyPlace{keycode, true};
    }
    return shifted_match;
}

std::vector<Keysym> keysyms_of(const Keymap& keymap, std::uint8_t keycode) {
    const int index = keycode - keymap.min_keycode;
    const auto per = static_cast<std::size_t>(keymap.keysyms_per_keycode);
    if (index < 0 || static_cast<std::size_t>(index) * per >= keymap.keysyms.size()) return {};
    const auto first = keymap.keysyms.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(index) * per);
    return {first, first + static_cast<std::ptrdiff_t>(per)};
}

}  // namespace tovarek::platform::x11
