// The state the window and the workers share, and copies of it across threads.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/shared_state.h"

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

}  // namespace
}  // namespace tovarek
