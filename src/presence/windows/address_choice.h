#pragma once

// Which of the machine's addresses the window shows, from what GetAdaptersAddresses lists:
// pure, so that tests give it adapters of their own.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tovarek::windows {

struct AdapterRecord {
    bool up = false;        // OperStatus is IfOperStatusUp
    bool loopback = false;  // IfType is IF_TYPE_SOFTWARE_LOOPBACK
    std::vector<std::array<std::uint8_t, 4>> ipv4;  // its unicast IPv4 addresses, network order
    std::string name;       // FriendlyName ("Wi-Fi", "Ethernet 2"), UTF-8
};

// The IPv4 addresses of adapters that are up and not the loopback, by the same rules as
// ifconfig's list elsewhere: "127.0.0.1" left out, no duplicates, ascending byte order of the
// dotted text.
std::vector<std::string> choose_ipv4s(const std::vector<AdapterRecord>& adapters);

}  // namespace tovarek::windows
