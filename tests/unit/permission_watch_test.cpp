// When the window asks the system again about its permissions: a permission switched on in
// System Settings must show when the user comes back, without a restart.
#include <gtest/gtest.h>

#include "ui/notice.h"

namespace tovarek {
namespace {

using namespace std::chrono_literals;

TEST(PermissionWatch, AsksAtFirstOnRegainedFocusAndOnceASecond) {
    const PermissionWatch::Clock::time_point t0{};
    struct Step {
        std::chrono::milliseconds at;
        bool focused;
        bool due;
    };
    const Step steps[] = {
        {0ms, false, true},      // the first frame
        {100ms, false, false},
        {400ms, true, true},     // focus gained: the user came back
        {500ms, true, false},    // still focused
        {900ms, false, false},   // focus lost asks nothing
        {950ms, true, true},     // gained again
        {1900ms, true, false},
        {1950ms, true, true},    // a second since the last question
        {2000ms, true, false},
    };
    PermissionWatch watch;
    for (const auto& step : steps) {
        const auto now = t0 + step.at;
        const bool due = watch.due(now, step.focused);
        EXPECT_EQ(due, step.due) << step.at.count() << " ms";
        if (due) watch.asked(now, {.input = false, .screen_capture = true});
    }
    EXPECT_FALSE(watch.last.input);
    EXPECT_TRUE(watch.last.screen_capture);
}

}  // namespace
}  // namespace tovarek
