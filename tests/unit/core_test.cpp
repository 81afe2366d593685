#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/process.h"
#include "core/shared_state.h"
#include "app/startup.h"
#include "core/utf8.h"

namespace tovarek {
namespace {

TEST(SharedState, CopiesShareTheGuardedFieldsAndOwnTheName) {
    SharedState original("studio", {"10.0.0.1"});
    SharedState copy = original;
    original.local_ips->set({"192.168.1.5"});
    original.server_ready->set(true);
    EXPECT_EQ(copy.local_ips->get(), std::vector<std::string>{"192.168.1.5"});
    EXPECT_TRUE(copy.server_ready->get());
    original.device_name = "changed";
    EXPECT_EQ(copy.device_name, "studio");
}

TEST(SharedState, CopyOnAnotherThreadSeesUpdates) {
    SharedState state("studio", {});
    std::thread([copy = state] { copy.server_ready->set(true); }).join();
    EXPECT_TRUE(state.server_ready->get());
}

TEST(DeviceName, FallsBackToDesktop) {
    EXPECT_EQ(device_name_from(std::nullopt), "Desktop");
    EXPECT_EQ(device_name_from(std::string("bad\xFF" "name")), "Desktop");
    EXPECT_EQ(device_name_from(std::string("Ana's MacBook.local")), "Ana's MacBook.local");
    EXPECT_EQ(device_name_from(std::string("Zoë")), "Zoë");
}

TEST(Utf8, LossyDecodingReplacesEachBadSequence) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"\xE2\x82", "\xEF\xBF\xBD"},              // truncated euro sign: one replacement
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong slash
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode_utf8_lossy(c.in), c.out) << c.in;
        EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.in;
    }
}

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
        EXPECT_FALSE(run_child({"true"}, ChildStreams::inherit)) << "started while shutting down";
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
