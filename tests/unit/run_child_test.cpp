// Running a helper program: its output, its exit, and ending it at shutdown.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/process.h"

namespace tovarek {
namespace {

// Each row gives the command, how its streams are handled, and either the exact captured output or
// the exact error message; kind defaults to failed, so only the missing-program row names another
// kind.
TEST(RunChild, CapturesOutputAndReportsStatus) {
    struct Case {
        std::vector<std::string> argv;
        ChildStreams streams;
        std::string output_or_message;  // the output when it succeeds, else why not
        bool succeeds;
        ErrorKind kind = ErrorKind::failed;
    };
    const Case cases[] = {
        {{"printf", "%s\\n", "a b"}, ChildStreams::capture_output, "a b\n", true},
        {{"false"}, ChildStreams::capture_output, "false exited with status 1", false},
        // The kind is what the mute toggle tells apart: no sound server's program at all.
        {{"tovarek-no-such-program"}, ChildStreams::inherit, "cannot run tovarek-no-such-program", false,
         ErrorKind::not_found},
        {{"sh", "-c", "kill -TERM $$"}, ChildStreams::inherit, "sh ended by signal 15", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv.front());
        const auto ran = run_child(c.argv, c.streams);
        // ASSERT rather than EXPECT, because the branches below read either the value or the
        // error, so the success flag must match first.
        ASSERT_EQ(static_cast<bool>(ran), c.succeeds);
        if (c.succeeds) {
            EXPECT_EQ(*ran, c.output_or_message);
        } else {
            EXPECT_EQ(ran.error().message, c.output_or_message);
            EXPECT_EQ(ran.error().kind, c.kind);
        }
    }
    // cannot_run must build the same text the missing-program row expects.
    EXPECT_EQ(cannot_run("tovarek-no-such-program"), "cannot run tovarek-no-such-program");
}

TEST(RunChild, EndChildrenEndsARunningChildAndWhatItStarted) {
    // The marker name carries this process's id, so two runs of the test on one machine use
    // different paths. Any file left from an earlier run is removed first, so the wait below sees
    // only the new child's file.
    const auto marker = std::filesystem::temp_directory_path() / ("tovarek-child-" + std::to_string(::getpid()));
    std::filesystem::remove(marker);
    std::optional<Result<std::string>> outcome;
    std::thread waiter([&] {
        // run_child blocks until the shell ends, so it runs on its own thread. The shell
        // backgrounds a 30 s sleep, creates the marker at $0 (the path passed after the script),
        // then waits on the sleep.
        outcome = run_child({"sh", "-c", "sleep 30 & : > \"$0\"; wait", marker.string()}, ChildStreams::inherit);
    });
    // The child says it runs, and its sleep with it, by creating the marker.
    const auto given_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls every 5 ms for up to 30 s, so a child that never starts fails the ASSERT below instead
    // of hanging the test.
    while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < given_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(std::filesystem::exists(marker));
    std::filesystem::remove(marker);
    const auto started = std::chrono::steady_clock::now();
    {
        // The value end_children returns is held until this block closes. Inside the block,
        // run_child must answer cancelled; after it, the last line shows children start again.
        const auto no_new = end_children(std::chrono::milliseconds(300));
        waiter.join();
        const auto held_back = run_child({"true"}, ChildStreams::inherit);
        ASSERT_FALSE(held_back) << "started while shutting down";
        EXPECT_EQ(held_back.error().kind, ErrorKind::cancelled);
    }
    // The 10 s bound is well under the 30 s sleep, so a shell still waiting on its sleep would
    // fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    ASSERT_TRUE(outcome);
    // A shell ended this way is reported as a failure, not as output.
    EXPECT_FALSE(*outcome);
    EXPECT_TRUE(run_child({"true"}, ChildStreams::inherit)) << "children are started again afterwards";
}

TEST(RunChild, ArgumentsNeverPassThroughAShell) {
    // Through a shell, $(...) and the backticks would be expanded; printf giving them back
    // verbatim shows each argument reached the program as given.
    const auto result = run_child({"printf", "%s", "$(echo hi); `id`"}, ChildStreams::capture_output);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, "$(echo hi); `id`");
}

}  // namespace
}  // namespace tovarek
