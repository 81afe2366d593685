/*
 * Checks choose_ipv4s, which turns adapter records into the IPv4 address texts to offer. It keeps
 * addresses from adapters that are up, leaves out loopback addresses and repeats, and sorts what
 * remains.
 */
#include <gtest/gtest.h>

#include "presence/windows/address_choice.h"

namespace tovarek::windows {
namespace {

TEST(WindowsAddressChoice, UpAdaptersOnlyWithoutLoopbackDuplicatesInByteOrder) {
    const std::vector<AdapterRecord> adapters = {
        {true, false, {{192, 168, 1, 20}, {10, 0, 0, 5}}, "Wi-Fi"},
        {true, true, {{127, 0, 0, 1}}, "Loopback"},
        {false, false, {{172, 16, 0, 9}}, "Ethernet"},  // unplugged: keeps its last address
        {true, false, {{192, 168, 1, 20}, {127, 0, 0, 1}, {9, 9, 9, 9}}, "Ethernet 2"},
    };
    EXPECT_EQ(choose_ipv4s(adapters), (std::vector<std::string>{"10.0.0.5", "192.168.1.20", "9.9.9.9"}));
}

TEST(WindowsAddressChoice, NothingUpIsAnEmptyList) {
    EXPECT_TRUE(choose_ipv4s({}).empty());
    // A down adapter is skipped even though it has an address, and an up adapter with no addresses
    // adds nothing.
    EXPECT_TRUE(choose_ipv4s({{false, false, {{192, 168, 0, 2}}, "Ethernet"}, {true, false, {}, "Wi-Fi"}}).empty());
}

}  // namespace
}  // namespace tovarek::windows
