#include <gtest/gtest.h>

#include "input/applescript.h"
#include "unit/recording_commands.h"

namespace tovarek {
namespace {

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
    const std::string script = "tell application \"System Events\" to keystroke \"\\\"; do shell script \"touch /tmp/x\" --\"";
    ASSERT_TRUE(run_osascript(script).ok());
    EXPECT_EQ(runs(), Runs{osascript(script)});
}

}  // namespace
}  // namespace tovarek
