/*
 * Checks the Windows key tables: key codes to virtual keys, which virtual keys carry the extended
 * flag, modifiers to virtual keys, characters to layout-independent shortcut keys, and UTF-8 text
 * to typing steps. Text becomes UTF-16 characters plus Return or Tab keys. The expected virtual
 * keys are written as raw Windows virtual-key codes, so the tables are checked against the numbers
 * Windows uses.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows/key_tables.h"

namespace tovarek::windows {
namespace {

TEST(WindowsKeyTables, EveryNamedKeyButFnAndBrightnessHasItsVirtualKey) {
    const std::vector<std::pair<MacKeyCode, VirtualKey>> cases = {
        {MacKeyCode::up, 0x26},           {MacKeyCode::down, 0x28},         {MacKeyCode::left, 0x25},
        {MacKeyCode::right, 0x27},        {MacKeyCode::tab, 0x09},          {MacKeyCode::escape, 0x1B},
        {MacKeyCode::return_key, 0x0D},   {MacKeyCode::space, 0x20},        {MacKeyCode::backspace, 0x08},
        {MacKeyCode::forward_delete, 0x2E}, {MacKeyCode::equal, 0xBB},      {MacKeyCode::minus, 0xBD},
        {MacKeyCode::volume_up, 0xAF},    {MacKeyCode::volume_down, 0xAE},  {MacKeyCode::media_play_pause, 0xB3},
        {MacKeyCode::media_next, 0xB0},   {MacKeyCode::media_previous, 0xB1},
    };
    for (const auto& [code, key] : cases) {
        EXPECT_EQ(virtual_key_for(code), key) << static_cast<int>(code);
    }
    // fn and brightness have no virtual key, and a code outside the enumeration also gives nullopt
    // rather than failing.
    EXPECT_EQ(virtual_key_for(MacKeyCode::fn), std::nullopt);
    EXPECT_EQ(virtual_key_for(MacKeyCode::brightness_up), std::nullopt);
    EXPECT_EQ(virtual_key_for(static_cast<MacKeyCode>(4242)), std::nullopt);
}

TEST(WindowsKeyTables, ArrowsAndDeleteAreExtendedKeysAndLettersAreNot) {
    // 0x25 to 0x28 are the arrows and 0x2E is Delete. Backspace, Return, 'A' and Control are not
    // extended.
    for (const VirtualKey key : {0x25, 0x26, 0x27, 0x28, 0x2E}) EXPECT_TRUE(is_extended_key(key)) << key;
    for (const VirtualKey key : {0x08, 0x0D, 0x41, 0x11}) EXPECT_FALSE(is_extended_key(key)) << key;
}

TEST(WindowsKeyTables, CommandAndControlAreCtrlOptionIsAltInOrderOnce) {
    using M = Modifier;
    EXPECT_EQ(modifier_keys_for({M::command}), (std::vector<VirtualKey>{0x11}));
    EXPECT_EQ(modifier_keys_for({M::control}), (std::vector<VirtualKey>{0x11}));
    EXPECT_EQ(modifier_keys_for({M::option}), (std::vector<VirtualKey>{0x12}));
    // Command and control together still give a single Control (0x11), and fn adds no key.
    EXPECT_EQ(modifier_keys_for({M::shift, M::command, M::control, M::fn, M::option}),
              (std::vector<VirtualKey>{0x10, 0x11, 0x12}));
    EXPECT_TRUE(modifier_keys_for({M::fn}).empty());
}

TEST(WindowsKeyTables, ShortcutKeysAreTheLayoutIndependentOnes) {
    EXPECT_EQ(shortcut_key_for(U'c'), (LayoutKey{'C', false}));
    // An uppercase letter maps to the same key as its lowercase form, with Shift marked as needed.
    EXPECT_EQ(shortcut_key_for(U'V'), (LayoutKey{'V', true}));
    EXPECT_EQ(shortcut_key_for(U'7'), (LayoutKey{'7', false}));
    // '+' and '=' map to the same key, and neither is marked as needing Shift.
    EXPECT_EQ(shortcut_key_for(U'+'), (LayoutKey{0xBB, false}));
    EXPECT_EQ(shortcut_key_for(U'='), (LayoutKey{0xBB, false}));
    EXPECT_EQ(shortcut_key_for(U'-'), (LayoutKey{0xBD, false}));
    // Characters with no layout-independent key, such as ß and /, get no entry.
    EXPECT_EQ(shortcut_key_for(U'ß'), std::nullopt);
    EXPECT_EQ(shortcut_key_for(U'/'), std::nullopt);
}

TEST(WindowsKeyTables, TextBecomesUtf16UnitsWithSurrogatePairsTogetherAndLineBreaksAsReturn) {
    // German, Cyrillic and CJK letters and an emoji all become TypedCharacter steps, while "\n"
    // and "\t" become the Return and Tab keys.
    const auto steps = typing_steps_for("Grüße Привет 世界 👍\n\t");
    ASSERT_TRUE(steps) << steps.error().message;
    std::u16string units;
    std::vector<VirtualKey> keys;
    for (const auto& step : *steps) {
        if (const auto* c = std::get_if<TypedCharacter>(&step)) {
            ASSERT_TRUE(c->units.size() == 1 || c->units.size() == 2);
            units.append(c->units.begin(), c->units.end());
        } else {
            keys.push_back(std::get<TypedKey>(step).key);
        }
    }
    EXPECT_EQ(units, u"Grüße Привет 世界 👍");
    EXPECT_EQ(keys, (std::vector<VirtualKey>{0x0D, 0x09}));
    // The thumbs-up is one step of two units.
    ASSERT_GE(steps->size(), 3u);
    // The emoji is the third step from the end, just before the Return and Tab steps.
    EXPECT_EQ(std::get<TypedCharacter>((*steps)[steps->size() - 3]).units, (std::vector<char16_t>{0xD83D, 0xDC4D}));
}

TEST(WindowsKeyTables, EveryLineBreakIsOneReturn) {
    const auto steps = typing_steps_for("a\r\nb");
    ASSERT_TRUE(steps);
    // Both the CR and the LF of "\r\n" give a Return, so a Windows line ending types two Returns.
    EXPECT_EQ(*steps, (std::vector<TypingStep>{TypedCharacter{{u'a'}}, TypedKey{0x0D}, TypedKey{0x0D},
                                               TypedCharacter{{u'b'}}}));
}

TEST(WindowsKeyTables, BadTextFailsAndControlCharactersAreLeftOut) {
    // 0xFF never appears in valid UTF-8, so the whole text is refused rather than typed in part.
    const auto bad = typing_steps_for("ok\xff");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message, "the text is not valid UTF-8");
    // No key types these: the rest of the text is typed, as on every system.
    const auto control = typing_steps_for("a\x07" "b\xc2\x85");
    ASSERT_TRUE(control);
    EXPECT_EQ(*control, (std::vector<TypingStep>{TypedCharacter{{u'a'}}, TypedCharacter{{u'b'}}}));
    // DEL on its own yields an empty list, not an error.
    const auto del = typing_steps_for("\x7f");
    ASSERT_TRUE(del);
    EXPECT_TRUE(del->empty());
}

}  // namespace
}  // namespace tovarek::windows
