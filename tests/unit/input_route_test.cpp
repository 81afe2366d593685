#include <gtest/gtest.h>

#include "platform/linux/route.h"

namespace tovarek::platform {
namespace {

TEST(LinuxRoute, TheEnvironmentChoosesTheBackend) {
    using R = LinuxRoute;
    // What the desktop would answer, and which of the three questions were asked, in order:
    // w the wlroots protocols, g mutter's remote desktop, p the portal's.
    struct Answers {
        bool wlroots = false;
        bool gnome = false;
        bool portal = false;
    };
    struct Case {
        const char* what;
        SessionEnvironment environment;
        Answers answers;
        RouteChoice chosen;
        const char* asked;
    };
    const std::optional<std::string> none;
    const Answers all{true, true, true}, nothing{}, gnome{false, true, true}, kde{false, false, true};
    const Case cases[] = {
        {"X11 session", {none, none, "x11"}, all, {R::x11, false}, ""},
        {"no session variables", {none, none, none}, all, {R::x11, false}, ""},
        {"Wayland display with the protocols", {none, "wayland-0", none}, all, {R::wayland, false}, "w"},
        {"Wayland session type with the protocols", {none, none, "wayland"}, all, {R::wayland, false}, "w"},
        {"GNOME: mutter's session before the portal", {none, "wayland-0", "wayland"}, gnome, {R::gnome, false}, "wg"},
        {"KDE Plasma: the portal", {none, "wayland-0", "wayland"}, kde, {R::portal, false}, "wgp"},
        {"mutter refuses: the portal", {none, "wayland-0", none}, {false, false, true}, {R::portal, false}, "wgp"},
        {"nothing answers: X11 with the notice", {none, "wayland-0", "wayland"}, nothing, {R::x11, true}, "wgp"},
        {"empty Wayland display", {none, "", "x11"}, all, {R::x11, false}, ""},
        {"setting wayland on X11", {"wayland", none, "x11"}, nothing, {R::wayland, false}, ""},
        {"setting x11 on a wlroots desktop", {"x11", "wayland-1", "wayland"}, all, {R::x11, false}, ""},
        {"setting x11 without the protocols", {"x11", "wayland-1", "wayland"}, nothing, {R::x11, false}, ""},
        {"setting gnome on a wlroots desktop", {"gnome", "wayland-1", "wayland"}, all, {R::gnome, false}, ""},
        {"setting gnome where nothing answers", {"gnome", "wayland-0", none}, nothing, {R::gnome, false}, ""},
        {"setting portal on GNOME", {"portal", "wayland-0", "wayland"}, gnome, {R::portal, false}, ""},
        {"setting portal on X11", {"portal", none, "x11"}, nothing, {R::portal, false}, ""},
        {"unknown setting counts as none", {"mir", "wayland-1", none}, all, {R::wayland, false}, "w"},
        {"setting in capitals is unknown", {"WAYLAND", none, "x11"}, all, {R::x11, false}, ""},
        {"GNOME in capitals is unknown", {"GNOME", "wayland-0", none}, kde, {R::portal, false}, "wgp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string asked;
        const auto ask = [&](char which, bool answer) {
            return [&asked, which, answer] {
                asked += which;
                return answer;
            };
        };
        const RouteChoice chosen = choose_input_route(
            c.environment, {.offers_virtual_input = ask('w', c.answers.wlroots),
                            .offers_gnome_session = ask('g', c.answers.gnome),
                            .offers_portal_session = ask('p', c.answers.portal)});
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(asked, c.asked);
    }
}

TEST(LinuxRoute, OnlyTheFourRoutesAreKnownSettings) {
    EXPECT_TRUE(known_route_setting("wayland"));
    EXPECT_TRUE(known_route_setting("x11"));
    EXPECT_TRUE(known_route_setting("gnome"));
    EXPECT_TRUE(known_route_setting("portal"));
    EXPECT_FALSE(known_route_setting("kde"));
    EXPECT_FALSE(known_route_setting(""));
    EXPECT_FALSE(known_route_setting("X11"));
}

}  // namespace
}  // namespace tovarek::platform
