#include "presence/addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <set>

#include "core/descriptors.h"
#include "core/process.h"
#include "core/utf8.h"
#include "presence/address_rank.h"

namespace tovarek {
namespace {

// Byte length of the Unicode white-space character at the start of valid UTF-8, or 0.
std::size_t white_space_length(std::string_view s) {
    if (s.empty()) return 0;
    const auto next = decode_next(s);
    return next.valid && is_white_space(next.code_point) ? next.length : 0;
}

// The second white-space-separated word of s, if any.
std::optional<std::string_view> second_word(std::string_view s) {
    s = trim_leading_white_space(s);
    while (!s.empty() && white_space_length(s) == 0) s.remove_prefix(1);
    s = trim_leading_white_space(s);
    if (s.empty()) return std::nullopt;
    std::size_t end = 0;
    while (end < s.size() && white_space_length(s.substr(end)) == 0) ++end;
    return s.substr(0, end);
}

std::vector<std::string> interface_ipv4s() {
    std::set<std::string> found;
    for (const InterfaceAddress& address : interface_addresses()) {
        if (address.ip != "127.0.0.1") found.insert(address.ip);
    }
    return {found.begin(), found.end()};
}

}  // namespace

std::vector<std::string> parse_ifconfig_output(std::string_view output) {
    const std::string text = decode_utf8_lossy(output);
    std::string_view rest = text;
    std::set<std::string> found;  // std::string compares bytewise: ascending byte order
    while (!rest.empty()) {
        const std::size_t newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
        if (newline != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);

        line = trim_leading_white_space(line);
        if (!line.starts_with("inet ")) continue;
        const auto word = second_word(line);
        if (!word || *word == "127.0.0.1") continue;
        found.emplace(*word);
    }
    return {found.begin(), found.end()};
}

std::vector<std::string> collect_local_ipv4s() {
    // What ifconfig printed counts whatever its exit status (one interface it cannot read
    // makes it exit 1 after printing the others), also when it was ended at its time limit.
    // The window's thread waits for it (Refresh IP): a hanging ifconfig is given up on soon.
    const auto ifconfig = run_child_for_output({"ifconfig"}, {.limit = std::chrono::seconds(3)});
    // Without net-tools (most Linux systems today) the interfaces are asked directly.
    if (!ifconfig) return interface_ipv4s();
    return parse_ifconfig_output(ifconfig->output);
}

std::optional<std::string> local_ip_for(const sockaddr* peer, socklen_t peer_length) {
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
        ::connect(fd, peer, peer_length) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_length) == 0 &&
        ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text) != nullptr) {
        result = text;
    }
    ::close(fd);
    return result;
}

}  // namespace tovarek
