#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sockaddr;

namespace tovarek {

// The machine's IPv4 addresses as ifconfig prints them (on Windows: those of the adapters that are
// up), "127.0.0.1" left out, no duplicates, ascending byte order. Empty when nothing can be found.
// Each system's way to find them is in a source of its own (addresses_posix.cpp, addresses_windows.cpp).
std::vector<std::string> collect_local_ipv4s();

// The address words of ifconfig output, by the same rules.
std::vector<std::string> parse_ifconfig_output(std::string_view output);

// The local address the system would use to send to peer, in dotted decimal,
// or nothing (IPv6 peer, no route, socket error).
std::optional<std::string> local_ip_for(const sockaddr* peer, std::size_t peer_length);

}  // namespace tovarek
