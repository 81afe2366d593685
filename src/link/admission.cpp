#include "link/admission.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "link/ip_literal.h"

namespace tovarek {
namespace {

// A host and port as a Host header or an origin writes them.
struct Authority {
    std::string host;  // lower case; an IPv6 literal keeps its brackets
    std::uint16_t port = 0;
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return lower(c); });
    return out;
}

bool is_name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

std::optional<std::uint16_t> parse_port(std::string_view digits) {
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    unsigned value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// "host", "host:port", "[v6]" or "[v6]:port"; nothing when it is anything else.
std::optional<Authority> parse_authority(std::string_view text, std::uint16_t default_port) {
    std::string_view host;
    std::string_view rest;
    if (text.starts_with('[')) {
        const auto close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = text.substr(0, close + 1);
        rest = text.substr(close + 1);
        if (!is_ipv6_literal(std::string(host.substr(1, host.size() - 2)))) return std::nullopt;
    } else {
        const auto colon = text.find(':');
        host = text.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
        if (host.empty() || !std::all_of(host.begin(), host.end(), is_name_character)) return std::nullopt;
    }
    Authority out{lower(host), default_port};
    if (rest.empty()) return out;
    if (rest.front() != ':') return std::nullopt;
    const auto port = parse_port(rest.substr(1));
    if (!port) return std::nullopt;
    out.port = *port;
    return out;
}

// "scheme://host[:port]", the form browsers send, with one of the schemes a page or a
// WebSocket client library uses.
std::optional<Authority> parse_origin(std::string_view text) {
    const auto separator = text.find("://");
    if (separator == std::string_view::npos) return std::nullopt;
    const std::string scheme = lower(text.substr(0, separator));
    std::uint16_t default_port = 0;
    if (scheme == "http" || scheme == "ws") {
        default_port = 80;
    } else if (scheme == "https" || scheme == "wss") {
        default_port = 443;
    } else {
        return std::nullopt;
    }
    return parse_authority(text.substr(separator + 3), default_port);
}

bool is_ip_literal(const std::string& host) {
    if (host.starts_with('[')) return true;  // parse_authority has checked it
    return is_ipv4_literal(host);
}

// A name compared the way DNS does: letter case, one trailing dot and ".local" do not count.
std::string bare_name(std::string_view name) {
    std::string out = lower(name);
    if (out.ends_with('.')) out.pop_back();
    constexpr std::string_view local = ".local";
    if (out.size() > local.size() && out.ends_with(local)) out.resize(out.size() - local.size());
    return out;
}

bool is_own_name(const std::string& host, std::string_view own_host_name) {
    const std::string name = bare_name(host);
    return name == "localhost" || (!own_host_name.empty() && name == bare_name(own_host_name));
}

}  // namespace

bool host_names_this_computer(std::string_view host, std::string_view own_host_name) {
    const auto authority = parse_authority(host, 80);
    return authority && (is_ip_literal(authority->host) || is_own_name(authority->host, own_host_name));
}

Admission admit(const RequestParties& request, std::string_view own_host_name) {
    if (request.repeated) return Admission::refuse;
    if (request.host && !parse_authority(*request.host, 80)) return Admission::refuse;
    const bool from_a_browser = request.origin || request.kind == RequestKind::page;
    if (from_a_browser && request.host && !host_names_this_computer(*request.host, own_host_name)) {
        return Admission::refuse;
    }
    if (!request.origin) return Admission::accept;
    if (!request.host) return Admission::refuse;
    const auto origin = parse_origin(*request.origin);
    const auto host = parse_authority(*request.host, 80);
    if (!origin || !host) return Admission::refuse;
    return origin->host == host->host && origin->port == host->port ? Admission::accept : Admission::refuse;
}

}  // namespace tovarek
