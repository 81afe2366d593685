#include <gtest/gtest.h>

#include <thread>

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

TEST(Approvals, AnAllowLetsInThatConnectionOnlyNeverOneCopyingItsAddressAndName) {
    Approvals approvals;
    approvals.decide(approvals.ask(pixel, {}).id, Verdict::allowed);
    EXPECT_EQ(approvals.ask(pixel, {}).verdict, Verdict::pending);
    EXPECT_EQ(approvals.ask({"192.168.1.99", pixel.device_name}, {}).verdict, Verdict::pending);
}

TEST(Approvals, DeclinedPhoneIsAskedAboutAgainOnceTheDeclineIsOld) {
    Approvals::Clock::time_point now{};
    Approvals approvals([&] { return now; });
    const auto first = approvals.ask(pixel, {});
    approvals.decide(first.id, Verdict::declined);
    EXPECT_EQ(approvals.take_verdict(first.id), Verdict::declined);
    now += Approvals::decline_memory;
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

TEST(Approvals, AllowingOneConnectionLeavesTheOthersFromItsAddressToBeAsked) {
    Approvals::Clock::time_point now{};
    Approvals approvals([&] { return now; });
    int woken = 0;
    const auto first = approvals.ask(pixel, [&] { ++woken; });
    const auto other = approvals.ask(iphone, [&] { ++woken; });
    const auto second = approvals.ask(pixel, [&] { ++woken; });
    approvals.decide(first.id, Verdict::allowed);
    EXPECT_EQ(woken, 1);
    EXPECT_EQ(approvals.take_verdict(second.id), Verdict::pending);
    EXPECT_EQ(approvals.front()->id, other.id);
    approvals.decide(other.id, Verdict::allowed);
    now += Approvals::prompt_interval;
    EXPECT_EQ(approvals.front()->id, second.id);
}

TEST(Approvals, ANewPromptFromOneAddressComesAtMostEveryTwoSeconds) {
    Approvals::Clock::time_point now{};
    Approvals approvals([&] { return now; });
    const auto first = approvals.ask(pixel, {});
    approvals.decide(first.id, Verdict::allowed);
    const auto again = approvals.ask({pixel.ip, "Pixel 2"}, {});
    EXPECT_EQ(again.verdict, Verdict::pending);
    EXPECT_FALSE(approvals.front()) << "not yet on screen";
    EXPECT_EQ(approvals.next_prompt_at(), now + Approvals::prompt_interval);
    // Another address is not held up meanwhile.
    const auto other = approvals.ask(iphone, {});
    EXPECT_EQ(approvals.front()->id, other.id);
    approvals.withdraw(other.id);
    now += Approvals::prompt_interval - std::chrono::milliseconds(1);
    EXPECT_FALSE(approvals.front());
    now += std::chrono::milliseconds(1);
    EXPECT_EQ(approvals.front()->id, again.id);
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

namespace tovarek {
namespace {

using namespace std::chrono_literals;

// A clock that moves only when the test says so.
struct ManualClock {
    Approvals::Clock::time_point now{};
    auto source() {
        return [this] { return now; };
    }
};

TEST(Approvals, OneRequestPerAddressIsUpForAnAnswerAndTheRestWaitBehindIt) {
    ManualClock clock;
    Approvals approvals(clock.source());
    int changes = 0;
    approvals.set_on_change([&] { ++changes; });
    const Phone pixel_2{pixel.ip, "Pixel 2"};
    const Phone pixel_3{pixel.ip, "Pixel 3"};
    const auto first = approvals.ask(pixel, {});
    const auto second = approvals.ask(pixel_2, {});
    const auto third = approvals.ask(pixel_3, {});
    const auto other = approvals.ask(iphone, {});
    EXPECT_EQ(second.verdict, Verdict::pending);
    EXPECT_EQ(changes, 2);  // the waiting ones are not shown, so the window hears nothing of them
    EXPECT_EQ(approvals.front()->id, first.id);

    // Once answered, the address's next request joins the queue at its end, behind the others.
    approvals.decide(first.id, Verdict::allowed);
    EXPECT_EQ(approvals.front()->id, other.id);
    approvals.decide(third.id, Verdict::allowed);  // still waiting, not up for an answer: nothing happens
    EXPECT_EQ(approvals.take_verdict(third.id), Verdict::pending);
    approvals.decide(other.id, Verdict::allowed);
    clock.now += Approvals::prompt_interval;
    EXPECT_EQ(approvals.front()->id, second.id);

    // A waiting request withdrawn vanishes; one up for an answer makes room for the next.
    approvals.withdraw(third.id);
    approvals.withdraw(second.id);
    EXPECT_FALSE(approvals.front());
    const auto fourth = approvals.ask(pixel_3, {});
    clock.now += Approvals::prompt_interval;
    EXPECT_EQ(approvals.front()->id, fourth.id);
}

TEST(Approvals, ADeclinedAddressIsDeclinedAtOnceForTenSecondsWhateverTheName) {
    ManualClock clock;
    Approvals approvals(clock.source());
    int changes = 0;
    approvals.set_on_change([&] { ++changes; });
    int woken = 0;
    const auto first = approvals.ask(pixel, {});
    const auto same_phone = approvals.ask(pixel, [&] { ++woken; });  // another connection, waiting
    approvals.decide(first.id, Verdict::declined);
    EXPECT_EQ(woken, 1);
    EXPECT_EQ(approvals.take_verdict(same_phone.id), Verdict::declined);
    EXPECT_FALSE(approvals.front());
    const int changes_before = changes;

    const struct {
        std::chrono::milliseconds later;
        Phone phone;
        Verdict verdict;
    } rows[] = {
        {0ms, pixel, Verdict::declined},
        {9'999ms, pixel, Verdict::declined},
        {9'999ms, Phone{pixel.ip, "Pixel 2"}, Verdict::declined},  // a new name changes nothing
        {9'999ms, iphone, Verdict::pending},                        // another address is asked
        {10'000ms, Phone{pixel.ip, "Pixel 3"}, Verdict::pending},   // asked again
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.later.count());
        clock.now = Approvals::Clock::time_point{} + row.later;
        const auto asked = approvals.ask(row.phone, {});
        EXPECT_EQ(asked.verdict, row.verdict);
        if (asked.verdict == Verdict::pending) approvals.withdraw(asked.id);
    }
    // Declined at once means no prompt: only the two pending rows reached the window.
    EXPECT_EQ(changes - changes_before, 4);
}

TEST(PromptGuard, AnswersCountOnlyOnceAPromptHasBeenShownFor800Milliseconds) {
    PromptGuard guard;
    const auto start = Approvals::Clock::time_point{} + 1h;
    const struct {
        std::uint64_t id;
        std::chrono::milliseconds at;
        bool counts;
    } frames[] = {
        {1, 0ms, false},    {1, 400ms, false},  {1, 799ms, false}, {1, 800ms, true}, {1, 5'000ms, true},
        {2, 5'001ms, false},  // the next prompt starts its own time
        {2, 5'700ms, false},  {2, 5'801ms, true},
    };
    for (const auto& frame : frames) {
        EXPECT_EQ(guard.answer_counts(frame.id, start + frame.at), frame.counts)
            << "request " << frame.id << " at " << frame.at.count() << " ms";
    }
}

TEST(PromptGuardDeathTest, IsUsedOnTheWindowsThreadOnly) {
    // The child re-runs the test from the start rather than forking mid-test: it starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PromptGuard guard;
    EXPECT_DEATH(std::thread([&] { (void)guard.answer_counts(1, Approvals::Clock::now()); }).join(),
                 "used off its thread");
}

}  // namespace
}  // namespace tovarek
