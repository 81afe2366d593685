#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include "presence/address_rank.h"
#include "presence/addresses.h"

namespace tovarek {
namespace {

using Strings = std::vector<std::string>;

struct IfconfigCase {
    const char* name;
    std::string output;
    Strings expected;
};

TEST(ParseIfconfigOutput, FollowsTheLineRules) {
    const IfconfigCase cases[] = {
        {"tab indented inet line",
         "en0: flags=8863<UP,BROADCAST>\n\tinet 192.168.1.23 netmask 0xffffff00 broadcast 192.168.1.255\n",
         {"192.168.1.23"}},
        {"loopback and inet6 dropped",
         "lo0: flags=8049\n\tinet 127.0.0.1 netmask 0xff000000\n\tinet6 ::1 prefixlen 128\n"
         "\tinet6 fe80::1%lo0 prefixlen 64 scopeid 0x1\n",
         {}},
        {"point to point", "utun0:\n\tinet 10.8.0.2 --> 10.8.0.1 netmask 0xffffff00\n", {"10.8.0.2"}},
        {"other loopback and link-local kept",
         "\tinet 127.0.0.2 netmask 0xff000000\n\tinet 169.254.10.3 netmask 0xffff0000\n",
         {"127.0.0.2", "169.254.10.3"}},
        {"duplicates listed once", "en0:\n\tinet 10.0.0.5 netmask x\nen1:\n\tinet 10.0.0.5 netmask x\n", {"10.0.0.5"}},
        {"text order, not numeric order",
         "\tinet 192.168.1.9 n\n\tinet 192.168.1.10 n\n\tinet 10.0.0.5 n\n",
         {"10.0.0.5", "192.168.1.10", "192.168.1.9"}},
        {"bare inet and capital Inet yield nothing", "\tinet    \n\tInet 10.1.1.1 n\n\tinet\n", {}},
        {"last line without line feed", "\tinet 172.16.0.4 netmask 0xffff0000", {"172.16.0.4"}},
        {"carriage return line breaks", "\tinet 10.2.2.2 netmask x\r\n\tinet 10.3.3.3\r\n", {"10.2.2.2", "10.3.3.3"}},
        {"linux net-tools layout", "eth0: flags=4163\n        inet 172.17.0.2  netmask 255.255.0.0\n", {"172.17.0.2"}},
        {"unicode white space before and between words", "\xC2\xA0inet\xE2\x80\x83" "10.9.9.9 n\n", {}},
        {"unicode white space as separator", "\xC2\xA0inet 10.9.9.9\xE2\x80\x83netmask\n", {"10.9.9.9"}},
        {"empty output", "", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_ifconfig_output(c.output), c.expected) << c.name;
    }
}

TEST(ParseIfconfigOutput, InvalidBytesDoNotStopTheParse) {
    EXPECT_EQ(parse_ifconfig_output("\xFF\xFE garbage\n\tinet 10.0.0.1 n\n"), Strings{"10.0.0.1"});
}

TEST(CollectLocalIpv4s, NeverListsLoopbackAndIsSorted) {
    const Strings ips = collect_local_ipv4s();
    for (const auto& ip : ips) EXPECT_NE(ip, "127.0.0.1");
    EXPECT_TRUE(std::is_sorted(ips.begin(), ips.end()));
    EXPECT_EQ(std::adjacent_find(ips.begin(), ips.end()), ips.end());
}

TEST(LocalIpFor, LoopbackPeerIsReachedFromLoopback) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(9);
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(local_ip_for(reinterpret_cast<sockaddr*>(&peer), sizeof peer), "127.0.0.1");
}

TEST(LocalIpFor, Ipv6PeerGivesNothing) {
    sockaddr_in6 peer{};
    peer.sin6_family = AF_INET6;
    peer.sin6_port = htons(9);
    peer.sin6_addr = in6addr_loopback;
    EXPECT_EQ(local_ip_for(reinterpret_cast<sockaddr*>(&peer), sizeof peer), std::nullopt);
}

TEST(RankAddresses, PutsTheAddressAPhoneCanReachFirst) {
    const InterfaceAddress docker{"172.17.0.1", "docker0", false, false};
    const InterfaceAddress virbr{"192.168.122.1", "virbr0", true, false};
    const InterfaceAddress wlan{"192.168.1.23", "wlan0", true, false};
    const InterfaceAddress eth_down{"10.0.0.5", "eth0", false, false};
    const InterfaceAddress eth{"10.0.0.5", "eth0", true, false};
    const InterfaceAddress loop{"127.0.0.2", "lo", true, true};
    struct Case {
        const char* what;
        Strings ips;
        std::vector<InterfaceAddress> interfaces;
        std::optional<std::string> default_route;
        std::optional<std::string> preferred;
        Strings expected;
    };
    const Case cases[] = {
        {"default route first, carrier-less bridge last", {"172.17.0.1", "192.168.1.23"}, {docker, wlan},
         "192.168.1.23", std::nullopt, {"192.168.1.23", "172.17.0.1"}},
        {"without a default route, a real link before a virtual one",
         {"10.0.0.5", "192.168.1.23", "192.168.122.1"}, {virbr, wlan, eth}, std::nullopt, std::nullopt,
         {"10.0.0.5", "192.168.1.23", "192.168.122.1"}},
        {"a virtual link with a carrier before any link without one", {"10.0.0.5", "192.168.122.1"},
         {eth_down, virbr}, std::nullopt, std::nullopt, {"192.168.122.1", "10.0.0.5"}},
        {"loopback never", {"127.0.0.2", "192.168.1.23"}, {loop, wlan}, std::nullopt, std::nullopt,
         {"192.168.1.23"}},
        {"the user's choice over the default route", {"10.0.0.5", "192.168.1.23"}, {eth, wlan},
         "192.168.1.23", "eth0", {"10.0.0.5", "192.168.1.23"}},
        {"the user's choice even without a carrier", {"10.0.0.5", "192.168.1.23"}, {eth_down, wlan},
         "192.168.1.23", "eth0", {"10.0.0.5", "192.168.1.23"}},
        {"an address no interface names is kept", {"10.8.0.2", "172.17.0.1"}, {docker}, std::nullopt,
         std::nullopt, {"10.8.0.2", "172.17.0.1"}},
        {"nothing in, nothing out", {}, {wlan}, "192.168.1.23", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Strings shown;
        for (const ShownAddress& a : rank_addresses(c.ips, c.interfaces, c.default_route, c.preferred)) {
            shown.push_back(a.ip);
        }
        EXPECT_EQ(shown, c.expected);
    }
}

TEST(RankAddresses, KnowsTheVirtualLinks) {
    for (const char* name : {"docker0", "br-1a2b3c", "virbr0", "veth12ab", "vmnet8", "vboxnet0", "vEthernet (WSL)",
                             "VirtualBox Host-Only Network", "VMware Network Adapter VMnet8"}) {
        EXPECT_TRUE(is_virtual_interface(name)) << name;
    }
    for (const char* name : {"wlan0", "eth0", "en0", "enp3s0", "wlp2s0", "Wi-Fi", "Ethernet 2"}) {
        EXPECT_FALSE(is_virtual_interface(name)) << name;
    }
}

}  // namespace
}  // namespace tovarek
