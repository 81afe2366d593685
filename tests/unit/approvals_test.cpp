#include <gtest/gtest.h>

#include "core/approvals.h"

namespace tovarek {
namespace {

const Phone pixel{"192.168.1.40", "Pixel"};
const Phone iphone{"192.168.1.41", "iPhone"};

TEST(Approvals, NewPhoneWaitsForTheUserAndIsWokenOnce) {
    Approvals approvals;
    int woken = 0;
    const auto asked = approvals.ask(pixel, [&] { ++woken; });
    ASSERT_EQ(asked.verdict, Verdict::pending);
    ASSERT_EQ(approvals.front()->phone, pixel);
    EXPECT_EQ(approvals.take_verdict(asked.id), Verdict::pending);

    approvals.decide(asked.id, Verdict::allowed);
    EXPECT_EQ(woken, 1);
    EXPECT_EQ(approvals.take_verdict(asked.id), Verdict::allowed);
    EXPECT_FALSE(approvals.front());
    approvals.decide(asked.id, Verdict::allowed);  // a second click changes nothing
    EXPECT_EQ(woken, 1);
}

TEST(Approvals, AllowedPhoneIsLetInAtOnceForTheRestOfTheRun) {
    Approvals approvals;
    approvals.decide(approvals.ask(pixel, {}).id, Verdict::allowed);
    EXPECT_EQ(approvals.ask(pixel, {}).verdict, Verdict::allowed);
    // Same name from another address, or another name from the same address, is another phone.
    EXPECT_EQ(approvals.ask({pixel.ip, "Pixel 2"}, {}).verdict, Verdict::pending);
    EXPECT_EQ(approvals.ask({"192.168.1.99", pixel.device_name}, {}).verdict, Verdict::pending);
}

TEST(Approvals, DeclinedPhoneIsAskedAboutAgain) {
    Approvals approvals;
    const auto first = approvals.ask(pixel, {});
    approvals.decide(first.id, Verdict::declined);
    EXPECT_EQ(approvals.take_verdict(first.id), Verdict::declined);
    const auto second = approvals.ask(pixel, {});
    EXPECT_EQ(second.verdict, Verdict::pending);
    EXPECT_EQ(approvals.front()->id, second.id);
}

TEST(Approvals, PendingPhonesArePromptedInOrderAndWithdrawnOnesVanish) {
    Approvals approvals;
    const auto a = approvals.ask(pixel, {});
    const auto b = approvals.ask(iphone, {});
    EXPECT_EQ(approvals.front()->id, a.id);
    approvals.withdraw(a.id);
    EXPECT_EQ(approvals.front()->id, b.id);
    approvals.decide(a.id, Verdict::allowed);  // too late: the asker is gone
    EXPECT_EQ(approvals.ask(pixel, {}).verdict, Verdict::pending);
}

TEST(Approvals, AllowingAPhoneLetsInItsOtherWaitingConnections) {
    Approvals approvals;
    int woken = 0;
    const auto first = approvals.ask(pixel, [&] { ++woken; });
    const auto other = approvals.ask(iphone, [&] { ++woken; });
    const auto second = approvals.ask(pixel, [&] { ++woken; });
    approvals.decide(first.id, Verdict::allowed);
    EXPECT_EQ(woken, 2);
    EXPECT_EQ(approvals.take_verdict(second.id), Verdict::allowed);
    EXPECT_EQ(approvals.front()->id, other.id);
}

}  // namespace
}  // namespace tovarek

namespace tovarek {
namespace {

TEST(Approvals, TheWindowHearsOfRequestsJoiningAndLeaving) {
    Approvals approvals;
    int changes = 0;
    approvals.set_on_change([&] { ++changes; });
    const auto asked = approvals.ask(pixel, {});
    EXPECT_EQ(changes, 1);
    approvals.withdraw(asked.id);
    EXPECT_EQ(changes, 2);
    approvals.withdraw(asked.id);  // already gone: nothing changed
    EXPECT_EQ(changes, 2);
    approvals.set_on_change({});
    approvals.ask(iphone, {});
    EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace tovarek
