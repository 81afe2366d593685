#include <gtest/gtest.h>

#include "platform/x11/key_lending.h"

namespace tovarek::platform::x11 {
namespace {

using namespace std::chrono_literals;
constexpr LendingClock::time_point never{};
const LendingClock::time_point t0 = LendingClock::time_point{} + 1h;

TEST(KeyLending, KeepsWhatIsLentAndTakesTheLeastRecentlyPressedKeys) {
    struct Case {
        const char* what;
        std::vector<Keysym> keysyms;
        std::vector<SpareKey> spare;
        std::vector<std::size_t> chosen;
    };
    const Case cases[] = {
        {"fresh keys in order", {'a', 'b'}, {{{}, never}, {{}, never}, {{}, never}}, {0, 1}},
        {"a key already carrying the keysym keeps it", {'b', 'a'}, {{'a', t0}, {{}, never}, {'b', t0 + 1s}}, {2, 0}},
        {"least recently pressed first", {'x', 'y'},
         {{'a', t0 + 3s}, {'b', t0 + 1s}, {'c', t0 + 2s}, {'d', t0 + 4s}}, {1, 2}},
        {"never pressed before pressed", {'x'}, {{'a', t0}, {{}, never}}, {1}},
        {"as long ago: a key carrying nothing before one a later batch may want", {'x'},
         {{'a', t0}, {{}, t0}}, {1}},
        {"a key this batch needs is never taken, however old", {'x', 'a'}, {{'a', t0}, {'b', t0 + 5s}}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(choose_spare_keys(c.keysyms, c.spare), c.chosen);
    }
}

TEST(KeyLending, AKeyIsBoundAnewOnlyASettleTimeAfterItsLastPress) {
    const std::vector<SpareKey> spare{{'a', t0}, {'b', t0 + 2s}, {{}, never}};
    EXPECT_EQ(rebind_allowed_at(spare, {0}, 300ms), t0 + 300ms);
    EXPECT_EQ(rebind_allowed_at(spare, {0, 1}, 300ms), t0 + 2s + 300ms);
    EXPECT_EQ(rebind_allowed_at(spare, {2}, 300ms), never);  // never pressed: at once
    EXPECT_EQ(rebind_allowed_at(spare, {}, 300ms), never);
}

TEST(KeyLending, TheSettleTimeGrowsWithHowLateTheMachineRuns) {
    struct Case {
        const char* what;
        LendingClock::duration lateness;
        LendingClock::duration settle;
    };
    const Case cases[] = {
        {"a quiet machine", 0ms, 300ms},
        {"a clock step is no lateness", -1ms, 300ms},
        {"a timer's ordinary slack", 2ms, 300ms},
        {"beyond the slack, twenty times the lateness", 3ms, 320ms},
        {"wake-ups late as under a load of 10 to 16 on two cores", 77ms, 1800ms},
        {"the cap", 137ms, 3s},
        {"a stalled measurement", 1h, 3s},
        {"the largest there is", LendingClock::duration::max(), 3s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(settle_for(c.lateness), c.settle);
    }
}

TEST(KeyLending, TheGaugeKeepsTheLargestLatenessOfTheLastWindow) {
    LatenessGauge gauge;
    EXPECT_EQ(gauge.lateness(t0), 0ms);
    EXPECT_FALSE(gauge.measured(t0));
    gauge.note(40ms, t0);
    EXPECT_TRUE(gauge.measured(t0));
    gauge.note(5ms, t0 + 1s);
    EXPECT_EQ(gauge.lateness(t0 + 1s), 40ms);
    EXPECT_EQ(gauge.lateness(t0 + LatenessGauge::window - 1ms), 40ms);
    EXPECT_EQ(gauge.lateness(t0 + LatenessGauge::window), 5ms);  // the large one has aged out
    EXPECT_EQ(gauge.lateness(t0 + 1s + LatenessGauge::window), 0ms);
    EXPECT_FALSE(gauge.measured(t0 + 1s + LatenessGauge::window));  // quiet for a window: measure again
    gauge.note(-3ms, t0 + 10s);  // counted as none
    EXPECT_EQ(gauge.lateness(t0 + 10s), 0ms);
}

TEST(KeyLending, TheGaugeHoldsABoundedNumberOfSamples) {
    LatenessGauge gauge;
    gauge.note(90ms, t0);
    for (std::size_t i = 1; i <= LatenessGauge::kept; ++i) gauge.note(1ms, t0 + i * 1ms);
    EXPECT_EQ(gauge.lateness(t0 + 100ms), 1ms);  // the oldest made room, young as it was
}

}  // namespace
}  // namespace tovarek::platform::x11
