#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "link/admission.h"

namespace tovarek {
namespace {

using std::nullopt;

constexpr std::string_view own_name = "studio";

struct AdmissionCase {
    const char* name;
    std::optional<std::string_view> host;
    std::optional<std::string_view> origin;
    Admission expected;
    bool repeated = false;
    RequestKind kind = RequestKind::websocket;
};

constexpr auto accept = Admission::accept;
constexpr auto refuse = Admission::refuse;
constexpr auto page = RequestKind::page;

TEST(Admission, OriginMustNameTheHostAndPortAskedFor) {
    const AdmissionCase cases[] = {
        // The phone app: no Origin.
        {"app by address", "192.168.1.5:38475", nullopt, accept},
        {"app without Host", nullopt, nullopt, accept},
        {"app by IPv6 address", "[fe80::1]:38475", nullopt, accept},
        {"app by own name", "studio:38475", nullopt, accept},
        // The agent's page, and client libraries that send the WebSocket URL's origin.
        {"page by address", "192.168.1.5:38475", "http://192.168.1.5:38475", accept},
        {"https scheme", "192.168.1.5:38475", "https://192.168.1.5:38475", accept},
        {"ws scheme", "192.168.1.5:38475", "ws://192.168.1.5:38475", accept},
        {"wss scheme", "192.168.1.5:38475", "wss://192.168.1.5:38475", accept},
        {"scheme and host in capitals", "Studio.Local:38475", "HTTP://studio.local:38475", accept},
        {"page by localhost", "localhost:38475", "http://localhost:38475", accept},
        {"page by IPv6 loopback", "[::1]:38475", "http://[::1]:38475", accept},
        {"default ports on both sides", "192.168.1.5", "ws://192.168.1.5", accept},
        {"explicit default port", "192.168.1.5:80", "http://192.168.1.5", accept},
        // Other pages.
        {"another site", "192.168.1.5:38475", "https://example.org", refuse},
        {"sandboxed frame", "192.168.1.5:38475", "null", refuse},
        {"empty origin", "192.168.1.5:38475", "", refuse},
        {"same host, other port", "192.168.1.5:38475", "http://192.168.1.5:8080", refuse},
        {"same host, default port", "192.168.1.5:38475", "http://192.168.1.5", refuse},
        {"https default port", "192.168.1.5:38475", "https://192.168.1.5", refuse},
        {"other address", "192.168.1.5:38475", "http://192.168.1.6:38475", refuse},
        {"host as a prefix", "192.168.1.5:38475", "http://192.168.1.5:384750", refuse},
        {"other scheme", "192.168.1.5:38475", "file://192.168.1.5:38475", refuse},
        {"origin with user info", "192.168.1.5:38475", "http://me@192.168.1.5:38475", refuse},
        {"origin with a path", "192.168.1.5:38475", "http://192.168.1.5:38475/x", refuse},
        {"origin without Host", nullopt, "http://192.168.1.5:38475", refuse},
        {"origin twice", "192.168.1.5:38475", "http://192.168.1.5:38475", refuse, true},
        // DNS rebinding: a foreign name that resolves here, reached by a browser (which sends
        // Origin with every WebSocket upgrade) or asked for a page.
        {"foreign name, its own origin", "attacker.example:38475", "http://attacker.example:38475", refuse},
        {"foreign name, page", "attacker.example:38475", nullopt, refuse, false, page},
        {"foreign name, page with its origin", "attacker.example:38475", "http://attacker.example:38475", refuse,
         false, page},
        {"name ending in own name, page", "evil-studio:38475", nullopt, refuse, false, page},
        {"own name under a domain, page", "studio.example.org:38475", nullopt, refuse, false, page},
        {"numeric-looking name, page", "1.2.3.4.nip.io:38475", nullopt, refuse, false, page},
        {"short address form, page", "127.1:38475", nullopt, refuse, false, page},
        {"address with trailing dot, page", "127.0.0.1.:38475", nullopt, refuse, false, page},
        {"page by address", "192.168.1.5:38475", nullopt, accept, false, page},
        {"page by own name", "studio.local:38475", nullopt, accept, false, page},
        // The phone app (no Origin) may reach this computer by any name its network gives it.
        {"app by a router's name", "mymac.fritz.box:38475", nullopt, accept},
        {"app by a router's name, foreign origin", "mymac.fritz.box:38475", "https://example.org", refuse},
        {"app by a router's name, its own origin", "mymac.fritz.box:38475", "http://mymac.fritz.box:38475", refuse},
        // Malformed Host.
        {"empty Host", "", nullopt, refuse},
        {"port out of range", "192.168.1.5:65536", nullopt, refuse},
        {"empty port", "192.168.1.5:", nullopt, refuse},
        {"IPv6 without brackets", "::1", nullopt, refuse},
        {"bad IPv6 literal", "[fe80::zz]:38475", nullopt, refuse},
        {"space inside", "studio x:38475", nullopt, refuse},
        {"Host twice", "192.168.1.5:38475", nullopt, refuse, true},
        {"empty Host, page", "", nullopt, refuse, false, page},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(admit(RequestParties{c.host, c.origin, c.repeated, c.kind}, own_name), c.expected) << c.name;
    }
}

TEST(Admission, NamesOfThisComputer) {
    struct Case {
        std::string_view host;
        std::string_view own;
        bool expected;
    };
    const Case cases[] = {
        {"localhost", "", true},
        {"LOCALHOST:38475", "", true},
        {"localhost.:38475", "", true},
        {"studio", "studio", true},
        {"studio.local:38475", "studio", true},
        {"studio:38475", "Studio.local", true},
        {"studio.local.", "studio", true},
        {"studio.lan", "studio", false},
        {"", "", false},
        {"local", "", false},
        {".local", "", false},
        {"10.0.0.7", "studio", true},
        {"[::ffff:10.0.0.7]:1", "studio", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host_names_this_computer(c.host, c.own), c.expected) << c.host << " / " << c.own;
    }
}

}  // namespace
}  // namespace tovarek
