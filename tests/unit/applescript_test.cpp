#include <gtest/gtest.h>

#include "fake/fake_platform.h"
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

TEST_F(Runner, KeyActionsReportTheirOutcome) {
    EXPECT_TRUE(perform_key_action({MacKeyCode::return_key, {}}).ok());
    EXPECT_TRUE(perform_key_action({MacKeyCode::up, {Modifier::control}}).ok());
    EXPECT_EQ(runs(), (Runs{osascript("tell application \"System Events\" to key code 36"),
                                   osascript("tell application \"System Events\" to key code 126 using {control down}")}));
    status(1);
    EXPECT_FALSE(perform_key_action({MacKeyCode::return_key, {}}).ok());
    EXPECT_FALSE(perform_key_action({"x", {}}).ok());
    hide_commands();
    EXPECT_FALSE(perform_key_action({MacKeyCode::return_key, {}}).ok());
    EXPECT_FALSE(perform_key_action({"x", {}}).ok());
}

// Where the system types keys in process (Wayland), key actions stop at the seam, its failure
// is theirs, and only scripts that are not key actions (the volume ones) still run osascript.
TEST_F(Runner, KeyActionsStopAtTheSeamWhereItTypesThem) {
    const KeyAction tap{MacKeyCode::return_key, {}};
    const KeyAction text{"a \"b\"", {Modifier::shift}};
    platform::fake::reset();
    platform::fake::set_keys_typed_in_process(true);
    EXPECT_TRUE(perform_key_action(tap).ok());
    EXPECT_TRUE(perform_key_action(text).ok());
    platform::fake::set_keys_typed_in_process(true, "the compositor closed the connection");
    const auto failed = perform_key_action(tap);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message, "the compositor closed the connection");
    EXPECT_EQ(platform::fake::typed_key_actions(), (std::vector<KeyAction>{tap, text, tap}));

    const std::string query(volume_script_text(VolumeScript::query_muted));
    EXPECT_TRUE(run_osascript(query).ok());
    EXPECT_EQ(runs(), Runs{osascript(query)});
    platform::fake::reset();
}

}  // namespace
}  // namespace tovarek
