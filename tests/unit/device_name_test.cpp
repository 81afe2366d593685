// The name the agent gives itself from the host's name.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/startup.h"

namespace tovarek {
namespace {

TEST(DeviceName, FallsBackToDesktop) {
    EXPECT_EQ(device_name_from(std::nullopt), "Desktop");
    EXPECT_EQ(device_name_from(std::string("bad\xFF" "name")), "Desktop");
    EXPECT_EQ(device_name_from(std::string("Ana's MacBook.local")), "Ana's MacBook.local");
    EXPECT_EQ(device_name_from(std::string("Zoë")), "Zoë");
}

}  // namespace
}  // namespace tovarek
