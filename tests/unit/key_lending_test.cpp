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

}  // namespace
}  // namespace tovarek::platform::x11
