#include <gtest/gtest.h>

#include <stdexcept>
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
    EXPECT_TRUE(echo.started);
    EXPECT_TRUE(echo.succeeded);
    EXPECT_EQ(echo.output, "a b\n");

    const auto failing = run_child({"false"}, ChildStreams::capture_output);
    EXPECT_TRUE(failing.started);
    EXPECT_FALSE(failing.succeeded);

    const auto missing = run_child({"tovarek-no-such-program"}, ChildStreams::inherit);
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.succeeded);
}

TEST(RunChild, ArgumentsNeverPassThroughAShell) {
    const auto result = run_child({"printf", "%s", "$(echo hi); `id`"}, ChildStreams::capture_output);
    EXPECT_EQ(result.output, "$(echo hi); `id`");
}

}  // namespace
}  // namespace tovarek
