/*
 * Checks the script grammar and the key and record helpers of the X11 platform code, each by a
 * table of inputs and expected results. parse_script must accept exactly the texts in
 * volume_scripts and refuse look-alikes, always with a reason. Mac key codes, modifier words,
 * characters and UTF-8 text are mapped to X keysyms or modifiers, and unknown inputs give an empty
 * result. Borrow records written by format_records are read back by parse_records, and damaged
 * texts show how many records survive.
 */
#include <gtest/gtest.h>

#include <X11/XF86keysym.h>
#include <X11/X.h>
#include <X11/keysym.h>

#include <string>

#include "platform/x11/borrow_record.h"
#include "platform/keysyms/key_tables.h"
#include "protocol/script_parser.h"

namespace tovarek::platform::x11 {
namespace {

using W = Modifier;
// Prefix shared by the key scripts in the refused list; a script that starts this way is still
// refused, however well formed the rest of it is.
const std::string tell = "tell application \"System Events\" to ";

TEST(OsascriptGrammar, AcceptsTheVolumeScriptsTheAgentRuns) {
    // volume_scripts pairs each expected parse result with its exact text, so a change to either
    // the grammar or that table shows up here as a mismatch.
    for (const auto& [volume, text] : volume_scripts) {
        const auto parsed = parse_script(text);
        ASSERT_TRUE(parsed.ok()) << text << ": " << parsed.error().message;
        EXPECT_EQ(*parsed, volume) << text;
    }
}

TEST(OsascriptGrammar, RefusesEverythingElse) {
    // Near misses of accepted forms, such as a single leading or trailing space, a trailing
    // newline, a chained command or a stray byte after the end, must each be refused.
    const std::string refused[] = {
        "",
        // Key scripts, the well-formed ones too: the agent posts its keys itself.
        tell + "key code 72",
        tell + "key code 48 using {command down, shift down}",
        tell + "keystroke \"d\" using {command down, option down, control down}",
        tell + "keystroke \"\"",
        "tell application \"Finder\" to key code 48",
        tell + "key code 48; do shell script \"rm -rf ~\"",
        tell + "delay 1",
        "set volume output volume 100",
        "output muted of (get volume settings) ",
        " set volume with output muted",
        "set volume with output muted\n",
        "set volume with output muted; do shell script \"id\"",
        "do shell script \"id\"",
        "set volume with output muted\xFF",
    };
    for (const auto& script : refused) {
        const auto parsed = parse_script(script);
        ASSERT_FALSE(parsed.ok()) << script;
        // A refusal has to carry a reason, not just a failed result.
        EXPECT_FALSE(parsed.error().message.empty()) << script;
    }
}

TEST(OsascriptGrammar, RefusesOverlongScripts) {
    // Length alone decides here: one byte past max_script_bytes is refused even though every byte
    // is a plain letter.
    EXPECT_FALSE(parse_script(std::string(max_script_bytes + 1, 'a')).ok());
}

TEST(OsascriptKeys, KeyCodesMapToKeysyms) {
    const std::pair<std::int32_t, Keysym> table[] = {
        {126, XK_Up}, {125, XK_Down}, {123, XK_Left}, {124, XK_Right}, {48, XK_Tab}, {53, XK_Escape},
        {36, XK_Return}, {49, XK_space}, {51, XK_BackSpace}, {24, XK_equal}, {27, XK_minus},
        {72, XF86XK_AudioRaiseVolume}, {73, XF86XK_AudioLowerVolume}, {144, XF86XK_MonBrightnessUp},
        {145, XF86XK_MonBrightnessDown}, {100, XF86XK_AudioPlay}, {101, XF86XK_AudioNext}, {98, XF86XK_AudioPrev},
    };
    for (const auto& [code, keysym] : table) EXPECT_EQ(keysym_for_key_code(MacKeyCode{code}), keysym) << code;
    // Codes outside the table, including negatives and values far past the range, give an empty
    // result rather than some default key.
    for (const std::int32_t code : {63, 0, 50, -1, 1000}) EXPECT_FALSE(keysym_for_key_code(MacKeyCode{code})) << code;
}

TEST(OsascriptKeys, ModifierWordsMapToXModifiersOnceInOrder) {
    // Command maps to Control, Option to Alt, and fn to nothing; each X modifier appears once, at
    // the place of its first word, so Option, Command, Control gives Alt and a single Control.
    EXPECT_EQ(x_modifiers_for({W::command, W::shift}), (std::vector{XModifier::control, XModifier::shift}));
    EXPECT_EQ(x_modifiers_for({W::option, W::command, W::control}), (std::vector{XModifier::alt, XModifier::control}));
    EXPECT_EQ(x_modifiers_for({W::fn}), std::vector<XModifier>{});
    EXPECT_EQ(x_modifiers_for({W::shift, W::fn, W::shift}), std::vector{XModifier::shift});
    // Super is the Super key, never Control; with Command both are held.
    EXPECT_EQ(x_modifiers_for({W::super, W::command}), (std::vector{XModifier::super, XModifier::control}));
}

TEST(OsascriptKeys, CharactersMapToKeysyms) {
    // Characters with a named keysym get it; others get 0x01000000 plus their code point, as X11
    // does for Unicode, e.g. € at U+20AC gives 0x010020AC. Newline and carriage return both give
    // Return.
    const std::pair<char32_t, Keysym> table[] = {
        {U'a', XK_a}, {U'A', XK_A}, {U' ', XK_space}, {U'~', XK_asciitilde}, {U'é', XK_eacute},
        {U'Ä', XK_Adiaeresis}, {U'\u00A0', XK_nobreakspace}, {U'€', 0x010020AC}, {U'Ж', 0x01000416},
        {U'😀', 0x0101F600}, {U'\n', XK_Return}, {U'\r', XK_Return}, {U'\t', XK_Tab},
    };
    for (const auto& [c, keysym] : table) EXPECT_EQ(keysym_for_character(c), keysym) << static_cast<unsigned>(c);
    // C0 controls, DEL and C1 controls have no keysym, while U+00A0, just past the C1 range, does.
    for (const char32_t c : {U'\0', U'\x07', U'\x1B', U'\x7F', U'\u0085', U'\u009F'}) {
        EXPECT_FALSE(keysym_for_character(c)) << static_cast<unsigned>(c);
    }
}

TEST(OsascriptKeys, TextLeavesOutOnlyTheControlCharactersNoKeyTypes) {
    // Characters with no keysym are dropped instead of failing the text; e.g. the bytes C2 80
    // decode to U+0080 and vanish, while D0 96 decode to Ж and stay.
    const std::pair<std::string, std::vector<Keysym>> table[] = {
        {"a\x07" "b\x01", {XK_a, XK_b}},
        {"\t\r\n", {XK_Tab, XK_Return, XK_Return}},
        {"\x1B\x7F\xC2\x80\xC2\x9F", {}},
        {"\xC2\xA0\xC2\xA0\xD0\x96", {XK_nobreakspace, XK_nobreakspace, 0x01000416}},  // U+00A0 and Ж stay
        {"", {}},
    };
    for (const auto& [text, keysyms] : table) {
        const auto typed = keysyms_for_text(text);
        ASSERT_TRUE(typed.ok()) << text;
        EXPECT_EQ(*typed, keysyms) << text;
    }
    // Only bytes that are not valid UTF-8, such as a lone 0xFF, fail the whole text.
    EXPECT_FALSE(keysyms_for_text("a\xFF").ok());
}

TEST(OsascriptBorrowRecord, ReadsBackWhatItWroteAndStopsAtDamage) {
    const std::vector<BorrowRecord> records = {
        {8, {NoSymbol, NoSymbol, NoSymbol}, {0x01000430}},
        {93, {NoSymbol, XK_a, NoSymbol}, {0x01000431, 0x010003B1}},
    };
    const std::string text = format_records(records);
    // Each record is one line of decimals: keycode, level count, one keysym per level, lent count,
    // then the lent keysyms; e.g. 0x01000430 is written 16778288 and XK_a 97.
    EXPECT_EQ(text, "8 3 0 0 0 1 16778288\n93 3 0 97 0 2 16778289 16778161\n");
    EXPECT_EQ(parse_records(text), records);
    EXPECT_EQ(parse_records(""), std::vector<BorrowRecord>{});

    struct Case {
        std::string text;
        std::size_t kept;  // records read before the damage
    };
    const Case cases[] = {
        {text + "9 3 0 0", 2},                    // cut short
        {"8 3 0 0 0 1 16778288 7\n" + text, 0},  // a field too many
        {"7 1 0 1 5\n", 0},                      // not a keycode
        {"256 1 0 1 5\n", 0},
        {"8 0 1 5\n", 0},                        // no levels
        {"8 1 0 0\n", 0},                        // nothing lent
        {"8 1000 0 1 5\n", 0},
        {"x y z\n", 0},
    };
    // Reading stops at the first bad line and keeps only the records before it, so in the second
    // case the extra 7 spoils the first line and the two good records after it are lost. Keycodes
    // 7 and 256, level counts of 0 and 1000, and a lent count of 0 are each refused.
    for (const auto& c : cases) EXPECT_EQ(parse_records(c.text).size(), c.kept) << c.text;
}

}  // namespace
}  // namespace tovarek::platform::x11
