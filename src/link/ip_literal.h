#pragma once

// Whether a host name is an address in numbers, read by the system's own parser
// (ip_literal_posix.cpp, ip_literal_windows.cpp).

#include <string>

namespace tovarek {

// Dotted decimal, four parts ("192.168.1.20").
bool is_ipv4_literal(const std::string& text);

// An IPv6 address without brackets ("fe80::1").
bool is_ipv6_literal(const std::string& text);

}  // namespace tovarek
