#include <gtest/gtest.h>

#include "input/applescript.h"
#include "protocol/script_writer.h"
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
    using M = Modifier;
    EXPECT_EQ(using_clause({}), "");
    EXPECT_EQ(using_clause({M::fn}), " using {fn down}");
    EXPECT_EQ(script_text({MacKeyCode::up, {M::control}}),
              "tell application \"System Events\" to key code 126 using {control down}");
    EXPECT_EQ(script_text({MacKeyCode::volume_up, {}}), "tell application \"System Events\" to key code 72");
    EXPECT_EQ(script_text({MacKeyCode::tab, {M::command, M::shift}}),
              "tell application \"System Events\" to key code 48 using {command down, shift down}");
    EXPECT_EQ(script_text({"d", {M::command, M::option, M::control}}),
              "tell application \"System Events\" to keystroke \"d\" using {command down, option down, control down}");
    EXPECT_EQ(script_text({"say \"hi\"\n", {}}),
              "tell application \"System Events\" to keystroke \"say \\\"hi\\\"\n\"");
}

using Runner = testing::RecordingCommands;

TEST_F(Runner, ReturnsOutputWithItsLineBreakAndDropsStandardError) {
    output("true\n");
    ::setenv("TOVAREK_FAKE_NOISE", "noise", 1);
    EXPECT_EQ(run_osascript("output muted of (get volume settings)").value(), "true\n");
    EXPECT_EQ(runs(), Runs{osascript("output muted of (get volume settings)")});
}

TEST_F(Runner, EmptyOutputIsNotFailure) {
    EXPECT_EQ(run_osascript("x").value(), "");
    status(1);
    EXPECT_FALSE(run_osascript("x").ok());
    hide_commands();
    EXPECT_FALSE(run_osascript("x").ok());
}

TEST_F(Runner, ReplacesInvalidUtf8) {
    output("a\xFF" "b\n");
    EXPECT_EQ(run_osascript("x").value(), "a\xEF\xBF\xBD" "b\n");
}

TEST_F(Runner, ScriptIsOneArgumentWhateverItHolds) {
    const std::string script = script_text({"\"; do shell script \"touch /tmp/x\" --", {}});
    ASSERT_TRUE(run_osascript(script).ok());
    EXPECT_EQ(runs(), Runs{osascript(script)});
}

}  // namespace
}  // namespace tovarek
