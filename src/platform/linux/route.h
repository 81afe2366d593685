#pragma once

// Which way input goes on Linux, decided once from the environment.

#include <functional>
#include <optional>
#include <string>

namespace tovarek::platform {

enum class LinuxRoute {
    x11,
    wayland,  // the wlroots virtual pointer and keyboard
    gnome,    // mutter's remote desktop interface
    portal,   // the desktop portal's remote desktop
};

struct RouteChoice {
    LinuxRoute route = LinuxRoute::x11;
    // A Wayland session where no route but X11 answers: what goes through X11 reaches only the
    // applications under Xwayland.
    bool x11_applications_only = false;
    bool operator==(const RouteChoice&) const = default;
};

// The variables that decide; nothing for those unset.
struct SessionEnvironment {
    std::optional<std::string> setting;          // TOVAREK_INPUT: "wayland", "gnome", "portal" or "x11"
    std::optional<std::string> wayland_display;  // WAYLAND_DISPLAY
    std::optional<std::string> session_type;     // XDG_SESSION_TYPE
};

SessionEnvironment read_session_environment();

// The questions asked of the desktop, each only when the answers before it were no.
struct RouteProbes {
    std::function<bool()> offers_virtual_input;     // the compositor has the wlroots protocols
    std::function<bool()> offers_gnome_session;     // mutter grants a remote desktop session
    std::function<bool()> offers_portal_session;    // the portal has a remote desktop with a pointer
};

// An explicit setting wins. Else a Wayland session uses, in this order, the compositor's
// virtual pointer and keyboard, mutter's remote desktop (GNOME), the portal's (other desktops,
// KDE Plasma among them), and X11 when none answers (which works only where DISPLAY names an X
// server or Xwayland). Anything else is X11. An unknown setting counts as none.
RouteChoice choose_input_route(const SessionEnvironment& environment, const RouteProbes& probes);

// Whether the setting names a route; for the warning about one that does not.
bool known_route_setting(const std::string& setting);

}  // namespace tovarek::platform
