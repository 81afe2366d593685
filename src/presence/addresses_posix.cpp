// POSIX: the machine's addresses from ifconfig or getifaddrs, the route's from a UDP socket.
#include "presence/addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <set>

#include "core/descriptors.h"
#include "core/process.h"
#include "presence/address_rank.h"

namespace tovarek {
namespace {

std::vector<std::string> interface_ipv4s() {
    std::set<std::string> found;
    for (const InterfaceAddress& address : interface_addresses()) {
        if (address.ip != "127.0.0.1") found.insert(address.ip);
    }
    return {found.begin(), found.end()};
}

}  // namespace

std::vector<std::string> collect_local_ipv4s() {
    // What ifconfig printed counts whatever its exit status (one interface it cannot read
    // makes it exit 1 after printing the others), also when it was ended at its time limit.
    // The window's thread waits for it (Refresh IP): a hanging ifconfig is given up on soon.
    const auto ifconfig = run_child_for_output({"ifconfig"}, {.limit = std::chrono::seconds(3)});
    // Without net-tools (most Linux systems today) the interfaces are asked directly.
    if (!ifconfig) return interface_ipv4s();
    return parse_ifconfig_output(ifconfig->output);
}

std::optional<std::string> local_ip_for(const sockaddr* peer, std::size_t peer_length) {
    if (peer == nullptr || peer->sa_family != AF_INET) return std::nullopt;
    const int fd = open_socket(AF_INET, SOCK_DGRAM);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> result;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    sockaddr_in local{};
    socklen_t local_length = sizeof local;
    char text[INET_ADDRSTRLEN];
    // A UDP connect sends nothing: it only makes the system pick the route, and the local address with it.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0 &&
        ::connect(fd, peer, static_cast<socklen_t>(peer_length)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_length) == 0 &&
        ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text) != nullptr) {
        result = text;
    }
    ::close(fd);
    return result;
}

std::vector<InterfaceAddress> interface_addresses() {
    std::vector<InterfaceAddress> found;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return found;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN];
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) == nullptr) continue;
        const unsigned flags = entry->ifa_flags;
        found.push_back({.ip = text,
                         .interface = entry->ifa_name != nullptr ? entry->ifa_name : "",
                         .carrier = (flags & IFF_UP) != 0 && (flags & IFF_RUNNING) != 0,
                         .loopback = (flags & IFF_LOOPBACK) != 0});
    }
    ::freeifaddrs(list);
    return found;
}

std::optional<std::string> default_route_ip() {
    // 192.0.2.1 is reserved for documentation: never a real peer, always routed by the default route.
    sockaddr_in outside{};
    outside.sin_family = AF_INET;
    outside.sin_port = htons(9);
    ::inet_pton(AF_INET, "192.0.2.1", &outside.sin_addr);
    return local_ip_for(reinterpret_cast<const sockaddr*>(&outside), sizeof outside);
}

}  // namespace tovarek
