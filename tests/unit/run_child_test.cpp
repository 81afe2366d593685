// Running a helper program: its output, its exit, and ending it at shutdown.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "core/process.h"

namespace tovarek {
namespace {

TEST(RunChild, CapturesOutputAndReportsStatus) {
    const auto echo = run_child({"printf", "%s\\n", "a b"}, ChildStreams::capture_output);
    ASSERT_TRUE(echo);
    EXPECT_EQ(*echo, "a b\n");

    const auto failing = run_child({"false"}, ChildStreams::capture_output);
    ASSERT_FALSE(failing);
    EXPECT_EQ(failing.error().message, "false exited with status 1");

    const auto missing = run_child({"tovarek-no-such-program"}, ChildStreams::inherit);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, cannot_run("tovarek-no-such-program"));
    EXPECT_EQ(missing.error().message, "cannot run tovarek-no-such-program");
    EXPECT_EQ(missing.error().kind, ErrorKind::not_found);  // what the mute toggle tells apart
    EXPECT_EQ(failing.error().kind, ErrorKind::failed);

    const auto killed = run_child({"sh", "-c", "kill -TERM $$"}, ChildStreams::inherit);
    ASSERT_FALSE(killed);
    EXPECT_EQ(killed.error().message, "sh ended by signal 15");
}

TEST(RunChild, EndChildrenEndsARunningChildAndWhatItStarted) {
    const auto marker = std::filesystem::temp_directory_path() / ("tovarek-child-" + std::to_string(::getpid()));
    std::filesystem::remove(marker);
    std::optional<Result<std::string>> outcome;
    std::thread waiter([&] {
        outcome = run_child({"sh", "-c", "sleep 30 & : > \"$0\"; wait", marker.string()}, ChildStreams::inherit);
    });
    // The child says it runs, and its sleep with it, by creating the marker.
    const auto given_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < given_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(std::filesystem::exists(marker));
    std::filesystem::remove(marker);
    const auto started = std::chrono::steady_clock::now();
    {
        const auto no_new = end_children(std::chrono::milliseconds(300));
        waiter.join();
        const auto held_back = run_child({"true"}, ChildStreams::inherit);
        ASSERT_FALSE(held_back) << "started while shutting down";
        EXPECT_EQ(held_back.error().kind, ErrorKind::cancelled);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(*outcome);
    EXPECT_TRUE(run_child({"true"}, ChildStreams::inherit)) << "children are started again afterwards";
}

TEST(RunChild, ArgumentsNeverPassThroughAShell) {
    const auto result = run_child({"printf", "%s", "$(echo hi); `id`"}, ChildStreams::capture_output);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, "$(echo hi); `id`");
}

}  // namespace
}  // namespace tovarek
