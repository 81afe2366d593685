#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <thread>
#include <vector>

#include "fake/fake_platform.h"
#include "input/sender.h"

namespace tovarek {
namespace {

using namespace std::chrono_literals;

// CPU time of the whole process, all threads.
std::chrono::nanoseconds process_cpu() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Phones that leave together (a network that went away) end their workers together. Each ended
// worker must be joined once and the joining thread go back to sleep: a worker that closed its
// queue while the joiner was already collecting another used to be counted twice, and the
// joiner then woke for it again and again, a processor spinning for the rest of the run.
TEST(InputWorkers, ManyWorkersEndingAtOnceLeaveNothingRunning) {
    platform::fake::reset();
    InputWorkers workers;
    for (int round = 0; round < 5; ++round) {
        std::vector<InputSender> senders;
        for (int i = 0; i < 100; ++i) senders.push_back(workers.start());
        std::this_thread::sleep_for(20ms);
        senders.clear();  // every queue closes at once
    }
    std::this_thread::sleep_for(300ms);
    const auto before = process_cpu();
    std::this_thread::sleep_for(500ms);
    EXPECT_LT(process_cpu() - before, 150ms);
}

}  // namespace
}  // namespace tovarek
