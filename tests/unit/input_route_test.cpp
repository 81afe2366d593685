#include <gtest/gtest.h>

#include "platform/linux/route.h"

namespace tovarek::platform {
namespace {

TEST(InputRoute, TheEnvironmentChoosesTheBackend) {
    using R = InputRoute;
    struct Case {
        const char* what;
        SessionEnvironment environment;
        bool offers;  // what the compositor would answer
        RouteChoice chosen;
        bool asks;    // whether the compositor is asked at all
    };
    const std::optional<std::string> none;
    const Case cases[] = {
        {"X11 session", {none, none, "x11"}, true, {R::x11, false}, false},
        {"no session variables", {none, none, none}, true, {R::x11, false}, false},
        {"Wayland display with the protocols", {none, "wayland-0", none}, true, {R::wayland, false}, true},
        {"Wayland session type with the protocols", {none, none, "wayland"}, true, {R::wayland, false}, true},
        {"GNOME or KDE: no protocols", {none, "wayland-0", "wayland"}, false, {R::x11, true}, true},
        {"empty Wayland display", {none, "", "x11"}, true, {R::x11, false}, false},
        {"setting wayland on X11", {"wayland", none, "x11"}, false, {R::wayland, false}, false},
        {"setting x11 on a wlroots desktop", {"x11", "wayland-1", "wayland"}, true, {R::x11, false}, false},
        {"setting x11 without the protocols", {"x11", "wayland-1", "wayland"}, false, {R::x11, false}, false},
        {"unknown setting counts as none", {"mir", "wayland-1", none}, true, {R::wayland, false}, true},
        {"setting in capitals is unknown", {"WAYLAND", none, "x11"}, true, {R::x11, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool asked = false;
        const RouteChoice chosen = choose_input_route(c.environment, [&] {
            asked = true;
            return c.offers;
        });
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(asked, c.asks);
    }
}

TEST(InputRoute, OnlyTheTwoRoutesAreKnownSettings) {
    EXPECT_TRUE(known_route_setting("wayland"));
    EXPECT_TRUE(known_route_setting("x11"));
    EXPECT_FALSE(known_route_setting(""));
    EXPECT_FALSE(known_route_setting("X11"));
}

}  // namespace
}  // namespace tovarek::platform
