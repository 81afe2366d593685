// Windows: the machine's addresses from GetAdaptersAddresses, the route's from a UDP socket.
#include "presence/addresses.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include "presence/address_rank.h"
#include "presence/windows/adapters.h"
#include "presence/windows/winsock.h"

namespace tovarek {
namespace {

std::string dotted(const std::array<std::uint8_t, 4>& bytes) {
    return std::to_string(bytes[0]) + '.' + std::to_string(bytes[1]) + '.' + std::to_string(bytes[2]) + '.' +
           std::to_string(bytes[3]);
}

}  // namespace

std::vector<std::string> collect_local_ipv4s() { return windows::choose_ipv4s(windows::system_adapters()); }

std::optional<std::string> local_ip_for(const sockaddr* peer, std::size_t peer_length) {
    if (peer == nullptr || peer->sa_family != AF_INET) return std::nullopt;
    windows::start_winsock();
    // Not inherited by any child process.
    const SOCKET socket = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET) return std::nullopt;
    std::optional<std::string> result;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    sockaddr_in local{};
    int local_length = sizeof local;
    char text[INET_ADDRSTRLEN];
    // A UDP connect sends nothing: it only makes the system pick the route, and the local address with it.
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0 &&
        ::connect(socket, peer, static_cast<int>(peer_length)) == 0 &&
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &local_length) == 0 &&
        ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text) != nullptr) {
        result = text;
    }
    ::closesocket(socket);
    return result;
}

std::vector<InterfaceAddress> interface_addresses() {
    std::vector<InterfaceAddress> found;
    for (const windows::AdapterRecord& adapter : windows::system_adapters()) {
        for (const auto& bytes : adapter.ipv4) {
            found.push_back({.ip = dotted(bytes), .interface = adapter.name, .carrier = adapter.up,
                             .loopback = adapter.loopback});
        }
    }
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
