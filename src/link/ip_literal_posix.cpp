#include "link/ip_literal.h"

#include <arpa/inet.h>

#include <array>

namespace tovarek {

bool is_ipv4_literal(const std::string& text) {
    std::array<unsigned char, 4> address{};
    return ::inet_pton(AF_INET, text.c_str(), address.data()) == 1;
}

bool is_ipv6_literal(const std::string& text) {
    std::array<unsigned char, 16> address{};
    return ::inet_pton(AF_INET6, text.c_str(), address.data()) == 1;
}

}  // namespace tovarek
