#pragma once

// Which way input goes on Linux, decided once from the environment.

#include <functional>
#include <optional>
#include <string>

namespace tovarek::platform {

enum class InputRoute { x11, wayland };

struct RouteChoice {
    InputRoute route = InputRoute::x11;
    // A Wayland session whose compositor lacks the virtual pointer and keyboard: what goes
    // through X11 reaches only the applications under Xwayland.
    bool x11_applications_only = false;
    bool operator==(const RouteChoice&) const = default;
};

// The variables that decide; nothing for those unset.
struct SessionEnvironment {
    std::optional<std::string> setting;          // TOVAREK_INPUT: "wayland" or "x11"
    std::optional<std::string> wayland_display;  // WAYLAND_DISPLAY
    std::optional<std::string> session_type;     // XDG_SESSION_TYPE
};

SessionEnvironment read_session_environment();

// An explicit setting wins. Else a Wayland session uses the compositor's virtual pointer and
// keyboard when it offers both (asked through offers_virtual_input, only then), and X11
// otherwise (which works only where DISPLAY names an X server or Xwayland). Anything else is
// X11. An unknown setting counts as none.
RouteChoice choose_input_route(const SessionEnvironment& environment,
                               const std::function<bool()>& offers_virtual_input);

// Whether the setting names a route; for the warning about one that does not.
bool known_route_setting(const std::string& setting);

}  // namespace tovarek::platform
