#include <gtest/gtest.h>

#include "input/applescript.h"
#include "unit/recording_commands.h"

namespace tovarek {
namespace {

TEST(AppleScriptText, EscapesBackslashesBeforeQuotes) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", ""},
        {"plain text {braces}", "plain text {braces}"},
        {"\"", "\\\""},
        {"\\", "\\\\"},
        {"\"\\", "\\\"\\\\"},
        {"\\\"", "\\\\\\\""},  // three backslashes, then the quote
        {"line\nbreak\ttab", "line\nbreak\ttab"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const auto& c : cases) EXPECT_EQ(applescript_escape(c.in), c.out) << c.in;
}

TEST(AppleScriptText, BuildsSystemEventsCommands) {
    EXPECT_EQ(using_clause({}), "");
    EXPECT_EQ(using_clause({"fn down"}), " using {fn down}");
    EXPECT_EQ(key_code_script(126, {"control down"}),
              "tell application \"System Events\" to key code 126 using {control down}");
    EXPECT_EQ(key_code_script(72, {}), "tell application \"System Events\" to key code 72");
    EXPECT_EQ(key_code_script(48, {"command down", "shift down"}),
              "tell application \"System Events\" to key code 48 using {command down, shift down}");
    EXPECT_EQ(keystroke_script("d", {"command down", "option down", "control down"}),
              "tell application \"System Events\" to keystroke \"d\" using {command down, option down, control down}");
    EXPECT_EQ(keystroke_script("say \"hi\"\n", {}),
              "tell application \"System Events\" to keystroke \"say \\\"hi\\\"\n\"");
}

using Runner = testing::RecordingCommands;

TEST_F(Runner, ReturnsOutputWithItsLineBreakAndDropsStandardError) {
    output("true\n");
    ::setenv("TOVAREK_FAKE_NOISE", "noise", 1);
    EXPECT_EQ(run_osascript("output muted of (get volume settings)"), "true\n");
    EXPECT_EQ(runs(), Runs{osascript("output muted of (get volume settings)")});
}

TEST_F(Runner, EmptyOutputIsNotFailure) {
    EXPECT_EQ(run_osascript("x"), std::optional<std::string>(""));
    status(1);
    EXPECT_EQ(run_osascript("x"), std::nullopt);
    hide_commands();
    EXPECT_EQ(run_osascript("x"), std::nullopt);
}

TEST_F(Runner, ReplacesInvalidUtf8) {
    output("a\xFF" "b\n");
    EXPECT_EQ(run_osascript("x"), "a\xEF\xBF\xBD" "b\n");
}

TEST_F(Runner, ScriptIsOneArgumentWhateverItHolds) {
    const std::string script = keystroke_script("\"; do shell script \"touch /tmp/x\" --", {});
    ASSERT_TRUE(run_osascript(script));
    EXPECT_EQ(runs(), Runs{osascript(script)});
}

TEST_F(Runner, KeyCodeRunsReportOnlyWhenChecked) {
    EXPECT_TRUE(run_macos_shortcut_checked(36, {}));
    run_macos_shortcut(126, {"control down"});
    EXPECT_EQ(runs(), (Runs{osascript("tell application \"System Events\" to key code 36"),
                                   osascript("tell application \"System Events\" to key code 126 using {control down}")}));
    status(1);
    EXPECT_FALSE(run_macos_shortcut_checked(36, {}));
    run_macos_shortcut(36, {});
    hide_commands();
    EXPECT_FALSE(run_macos_shortcut_checked(36, {}));
    run_macos_shortcut(36, {});
}

}  // namespace
}  // namespace tovarek
