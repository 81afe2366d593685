#include <gtest/gtest.h>

#include <string>

#include "presence/discovery.h"

namespace tovarek {
namespace {

enum class Answered { yes, no };

struct RequestCase {
    const char* name;
    std::string datagram;
    Answered expected;
};

TEST(DiscoveryRequest, OnlyTheExactRequestIsAnswered) {
    const RequestCase cases[] = {
        {"plain request", R"({"type":"discover","protocol":"brisolde_v1"})", Answered::yes},
        {"members in the other order", R"({"protocol":"brisolde_v1","type":"discover"})", Answered::yes},
        {"extra members", R"({"type":"discover","deviceName":"Pixel","appVersion":"2.1","protocol":"brisolde_v1"})",
         Answered::yes},
        {"nested extra member", R"({"type":"discover","protocol":"brisolde_v1","meta":{"type":"x","list":[1,{}]}})",
         Answered::yes},
        {"white space around", " \t\r\n{ \"type\" : \"discover\" , \"protocol\" : \"brisolde_v1\" }\n", Answered::yes},
        {"followed by a line feed", "{\"type\":\"discover\",\"protocol\":\"brisolde_v1\"}\n", Answered::yes},
        {"followed by another character", R"({"type":"discover","protocol":"brisolde_v1"}x)", Answered::no},
        {"two objects", R"({"type":"discover","protocol":"brisolde_v1"}{})", Answered::no},
        {"capitalised type", R"({"type":"Discover","protocol":"brisolde_v1"})", Answered::no},
        {"wrong protocol", R"({"type":"discover","protocol":"brisolde_v2"})", Answered::no},
        {"missing protocol", R"({"type":"discover"})", Answered::no},
        {"missing type", R"({"protocol":"brisolde_v1"})", Answered::no},
        {"type not a string", R"({"type":["discover"],"protocol":"brisolde_v1"})", Answered::no},
        {"protocol null", R"({"type":"discover","protocol":null})", Answered::no},
        {"array", R"(["discover","brisolde_v1"])", Answered::no},
        {"bare string", R"("discover")", Answered::no},
        {"not JSON", "discover brisolde_v1", Answered::no},
        {"cut short", R"({"type":"discover","protocol":"brisolde_v1")", Answered::no},
        {"empty", "", Answered::no},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_discovery_request(c.datagram) ? Answered::yes : Answered::no, c.expected) << c.name;
    }
}

TEST(DiscoveryAnswer, IsCompactWithMembersInByteOrder) {
    EXPECT_EQ(discovery_answer("192.168.1.20", "Ana's MacBook.local"),
              R"({"host":"192.168.1.20","port":38475,"serverName":"Ana's MacBook.local","type":"discover_response"})");
}

TEST(DiscoveryAnswer, EscapesTheServerName) {
    EXPECT_EQ(discovery_answer("10.0.0.7", "Zoë \"Studio\" \\ 2"),
              "{\"host\":\"10.0.0.7\",\"port\":38475,\"serverName\":\"Zoë \\\"Studio\\\" \\\\ 2\","
              "\"type\":\"discover_response\"}");
}

}  // namespace
}  // namespace tovarek
