#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <set>

#include "platform/remote_desktop/keys.h"
#include "platform/remote_desktop/layout.h"
#include "platform/remote_desktop/portal.h"

namespace tovarek::platform::remote_desktop {
namespace {

// A layout with the ASCII letters, the punctuation of "Hello, World!", Return and the modifiers.
bool ascii_layout(std::uint32_t keysym) {
    static const std::set<std::uint32_t> extra{XKB_KEY_comma, XKB_KEY_space, XKB_KEY_exclam, XKB_KEY_Return,
                                               XKB_KEY_Control_L, XKB_KEY_Shift_L, XKB_KEY_Alt_L};
    return (keysym >= 'a' && keysym <= 'z') || (keysym >= 'A' && keysym <= 'Z') || extra.contains(keysym);
}

TEST(GnomeKeys, TheLayoutDecidesWhatIsTypedAndWhatIsNamed) {
    struct Case {
        const char* what;
        KeyAction action;
        std::vector<std::uint32_t> modifiers;
        std::vector<std::uint32_t> keys;
        std::vector<std::string> skipped;
    };
    const Case cases[] = {
        {"plain text, Shift left to the desktop", {std::string("Hi!"), {}}, {}, {'H', 'i', XKB_KEY_exclam}, {}},
        {"characters outside the layout, each named once", {std::string("Grüße ü"), {}}, {},
         {'G', 'r', 'e', XKB_KEY_space}, {"ü", "ß"}},
        {"only characters outside the layout", {std::string("日本"), {}}, {}, {}, {"日", "本"}},
        {"a shortcut holds its modifiers", {std::string("a"), {Modifier::command}}, {XKB_KEY_Control_L}, {'a'}, {}},
        {"a key code", {MacKeyCode::return_key, {Modifier::shift}}, {XKB_KEY_Shift_L}, {XKB_KEY_Return}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto plan = plan_keys(c.action, ascii_layout);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->modifiers, c.modifiers);
        EXPECT_EQ(plan->keys, c.keys);
        EXPECT_EQ(plan->skipped, c.skipped);
    }
}

TEST(GnomeKeys, AKeyTheLayoutLacksFailsTheWholeAction) {
    EXPECT_FALSE(plan_keys(KeyAction{MacKeyCode::tab, {}}, ascii_layout));
    EXPECT_FALSE(plan_keys(KeyAction{std::string("a"), {Modifier::option}}, [](std::uint32_t k) { return k == 'a'; }));
    EXPECT_FALSE(plan_keys(KeyAction{std::string("a\x01"), {}}, ascii_layout));  // no key types it
}

TEST(GnomeKeys, TheDefaultLayoutHasTheLevelsTheDesktopReaches) {
    const auto layout = Layout::from_text("");
    ASSERT_TRUE(layout);
    EXPECT_TRUE(layout->types('a'));
    EXPECT_TRUE(layout->types(XKB_KEY_exclam));  // Shift
    EXPECT_FALSE(layout->types(XKB_KEY_udiaeresis));
}

TEST(GnomePortal, RequestPathsNameTheSenderWithoutItsColonAndDots) {
    EXPECT_EQ(request_path_sender(":1.42"), "1_42");
    EXPECT_EQ(request_path_sender(":1.2.3"), "1_2_3");
}

}  // namespace
}  // namespace tovarek::platform::remote_desktop
