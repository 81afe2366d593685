#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovarek {

// One IPv4 address of a network interface, with what ranking needs to know about it.
struct InterfaceAddress {
    std::string ip;
    std::string interface;  // "wlan0", "en0"
    bool carrier = false;   // up, and its link is running
    bool loopback = false;

    bool operator==(const InterfaceAddress&) const = default;
};

// An address as the window offers it, best first; interface empty when the system did not say.
struct ShownAddress {
    std::string ip;
    std::string interface;

    bool operator==(const ShownAddress&) const = default;
};

// Bridges, container and virtual-machine links, which a phone on the Wi-Fi cannot reach.
bool is_virtual_interface(std::string_view name);

// The addresses of ips in the order a phone most likely reaches them: the one that carries the
// default route, then other interfaces with a carrier, virtual ones after real ones, then those
// without a carrier; loopback never. preferred, the interface the user chose, comes first while
// it has an address. Ties keep the order of ips.
std::vector<ShownAddress> rank_addresses(const std::vector<std::string>& ips,
                                         const std::vector<InterfaceAddress>& interfaces,
                                         const std::optional<std::string>& default_route_ip,
                                         const std::optional<std::string>& preferred);

// The two below ask the system (addresses_posix.cpp, addresses_windows.cpp).

// Every IPv4 address of the machine's interfaces, loopback included (marked).
std::vector<InterfaceAddress> interface_addresses();

// The local address of the route to the wider network, if there is one. A UDP connect only
// asks the routing table; nothing is sent.
std::optional<std::string> default_route_ip();

}  // namespace tovarek
