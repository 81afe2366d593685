/*
 * Checks how take_snapshot turns the shared state (the server's ready flag and the local
 * addresses) and the trust answer into the panel's status text, colour, address line and notice
 * flag, and how refresh_report words an address check. Copies of SharedState share the ready flag
 * and the addresses, so a change made through one copy shows in a snapshot taken from another.
 */
#include <gtest/gtest.h>

#include "ui/snapshot.h"

namespace tovarek {
namespace {

TEST(PanelSnapshot, FollowsTheSharedStateAndTheTrustQuery) {
    struct Case {
        bool server_ready;
        std::vector<std::string> ips;
        bool trusted;
        const char* status_text;
        Rgb status_color;
        const char* ip_text;
        bool show_notice;
    };
    // Readiness decides the status first: not ready reads Preparing even with an address. Ready
    // with no address reads No network connection. Only the first address is shown, and the notice
    // follows the trust flag alone.
    const Case cases[] = {
        {false, {}, true, "Preparing", {244, 206, 120}, "Unavailable", false},
        {true, {}, true, "No network connection", {255, 180, 172}, "Unavailable", false},
        {true, {"10.0.0.7"}, true, "Ready", {128, 230, 160}, "10.0.0.7", false},
        {true, {"10.0.0.7", "192.168.1.20"}, false, "Ready", {128, 230, 160}, "10.0.0.7", true},
        {false, {"172.16.0.3"}, false, "Preparing", {244, 206, 120}, "172.16.0.3", true},
    };
    for (const Case& c : cases) {
        SharedState state("studio", c.ips);
        state.server_ready->set(c.server_ready);
        const PanelSnapshot snapshot = take_snapshot(state, c.trusted);
        SCOPED_TRACE(c.status_text + std::string(" ") + c.ip_text);
        EXPECT_EQ(snapshot.status_text, c.status_text);
        EXPECT_EQ(snapshot.status_color, c.status_color);
        EXPECT_EQ(snapshot.ip_text, c.ip_text);
        EXPECT_EQ(snapshot.show_notice, c.show_notice);
    }
}

TEST(PanelSnapshot, SeesChangesMadeThroughAnotherCopy) {
    SharedState window("studio", {"10.0.0.7"});
    SharedState server = window;
    // The state starts not ready, so the first snapshot reads Preparing.
    EXPECT_EQ(take_snapshot(window, true).status_text, "Preparing");
    server.server_ready->set(true);
    server.local_ips->set({});
    const PanelSnapshot snapshot = take_snapshot(window, true);
    EXPECT_EQ(snapshot.status_text, "No network connection");
    EXPECT_EQ(snapshot.ip_text, "Unavailable");
}

TEST(RefreshReport, SaysWhenItLookedAndWhatItFound) {
    std::tm at{};
    at.tm_hour = 9;
    at.tm_min = 5;
    at.tm_sec = 7;
    // Only the first address is reported, and each time field is padded to two digits, as in
    // 09:05:07.
    EXPECT_EQ(refresh_report({"10.0.0.7", "192.168.1.20"}, at), "Checked at 09:05:07: 10.0.0.7");
    EXPECT_EQ(refresh_report({}, at), "Checked at 09:05:07: no network address");
}

}  // namespace
}  // namespace tovarek
