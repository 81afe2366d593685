#include "presence/addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <set>

#include "core/descriptors.h"
#include "core/process.h"
#include "core/utf8.h"

namespace tovarek {
namespace {

// Byte length of the Unicode white-space character at the start of s, or 0.
std::size_t white_space_length(std::string_view s) {
    if (s.empty()) return 0;
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 == ' ' || (b0 >= 0x09 && b0 <= 0x0D)) return 1;
    static constexpr std::string_view multi_byte[] = {
        "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
        "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
        "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
        "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
    };
    for (const auto ws : multi_byte) {
        if (s.starts_with(ws)) return ws.size();
    }
    return 0;
}

std::string_view trim_leading_white_space(std::string_view s) {
    while (const std::size_t n = white_space_length(s)) s.remove_prefix(n);
    return s;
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
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN];
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) == nullptr) continue;
        if (std::string_view(text) != "127.0.0.1") found.insert(text);
    }
    ::freeifaddrs(list);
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
    const auto ifconfig = run_child({"ifconfig"}, ChildStreams::capture_output);
    // Without net-tools (most Linux systems today), or when ifconfig fails, the interfaces are
    // asked directly.
    if (!ifconfig) return interface_ipv4s();
    return parse_ifconfig_output(*ifconfig);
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
