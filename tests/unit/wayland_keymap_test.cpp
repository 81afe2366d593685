/*
 * Compiles the keymap text that generated_keymap builds for a list of keysyms with xkbcommon, then
 * checks what each key types. Keys are numbered from generated_first_keycode in list order and
 * type the same character whether or not the generated Shift is held. The generated Control and
 * Alt keycodes activate those modifiers, and a keymap filled to generated_capacity keeps its
 * highest keycode within 255. Compiled owns the context and keymap through unique_ptrs that call
 * the library's unref functions.
 */
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <vector>

#include "platform/wayland/keymap_text.h"

namespace tovarek::platform::wayland {
namespace {

struct Compiled {
    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context{xkb_context_new(XKB_CONTEXT_NO_FLAGS),
                                                                       &xkb_context_unref};
    std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap{nullptr, &xkb_keymap_unref};

    explicit Compiled(const std::string& text) {
        // The keymap stays null if the text fails to compile, which each test's ASSERT_TRUE
        // catches before any key is typed.
        keymap.reset(xkb_keymap_new_from_string(context.get(), text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                XKB_KEYMAP_COMPILE_NO_FLAGS));
    }

    // What the key types with the given modifier keys held.
    std::string typed(xkb_keycode_t key, const std::vector<xkb_keycode_t>& held = {}) {
        // Each call builds a new state, so keys held for one check never stay down for the next.
        std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> state(xkb_state_new(keymap.get()), &xkb_state_unref);
        for (const xkb_keycode_t modifier : held) xkb_state_update_key(state.get(), modifier, XKB_KEY_DOWN);
        char text[32] = "";
        // The zeroed buffer receives a NUL-terminated string, and a key that types nothing returns
        // an empty string.
        xkb_state_key_get_utf8(state.get(), key, text, sizeof text);
        return text;
    }
};

TEST(GeneratedKeymap, EachKeyTypesItsCharacterWhateverShiftSays) {
    // ü (a Latin-1 keysym), ж and € (Unicode keysyms), a lower-case letter and Return.
    const std::vector<std::uint32_t> keysyms{0xfc, 0x1000436, 0x10020ac, 'q', XKB_KEY_Return};
    Compiled compiled(generated_keymap(keysyms));
    ASSERT_TRUE(compiled.keymap);
    EXPECT_EQ(compiled.typed(generated_first_keycode + 0), "ü");
    EXPECT_EQ(compiled.typed(generated_first_keycode + 1), "ж");
    EXPECT_EQ(compiled.typed(generated_first_keycode + 2), "€");
    EXPECT_EQ(compiled.typed(generated_first_keycode + 3), "q");
    EXPECT_EQ(compiled.typed(generated_first_keycode + 3, {generated_shift_keycode}), "q");
    EXPECT_EQ(compiled.typed(generated_first_keycode + 4), "\r");
    // A state of its own is used here, because typed() would drop the held Control and Alt when it
    // returns.
    std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> state(xkb_state_new(compiled.keymap.get()), &xkb_state_unref);
    xkb_state_update_key(state.get(), generated_control_keycode, XKB_KEY_DOWN);
    xkb_state_update_key(state.get(), generated_alt_keycode, XKB_KEY_DOWN);
    EXPECT_GT(xkb_state_mod_name_is_active(state.get(), XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE), 0);
    EXPECT_GT(xkb_state_mod_name_is_active(state.get(), XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE), 0);
}

TEST(GeneratedKeymap, AFullKeymapStaysWithinTheX11KeycodeRange) {
    std::vector<std::uint32_t> keysyms;
    for (std::uint32_t i = 0; i < generated_capacity; ++i) keysyms.push_back(0x1004e00 + i);  // CJK
    Compiled compiled(generated_keymap(keysyms));
    ASSERT_TRUE(compiled.keymap);
    EXPECT_LE(xkb_keymap_max_keycode(compiled.keymap.get()), 255u);
    // The last keycode types the last keysym of the full list.
    EXPECT_EQ(compiled.typed(generated_last_keycode), "\u4ef3");
}

}  // namespace
}  // namespace tovarek::platform::wayland
