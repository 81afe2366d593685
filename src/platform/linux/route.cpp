/*
 * Reads the three variables that decide the input route and picks the route from them. An explicit
 * setting is used as is; otherwise the session type decides, and in a Wayland session the desktop
 * probes are asked in turn, each only when every one before it said no.
 */
#include "platform/linux/route.h"

#include <cstdlib>

namespace tovarek::platform {
namespace {

// An unset variable gives nothing, while one set to the empty string gives an empty string, so the
// two cases stay apart.
std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

}  // namespace

SessionEnvironment read_session_environment() {
    return SessionEnvironment{
        .setting = variable("TOVAREK_INPUT"),
        .wayland_display = variable("WAYLAND_DISPLAY"),
        .session_type = variable("XDG_SESSION_TYPE"),
    };
}

bool known_route_setting(const std::string& setting) {
    return setting == "wayland" || setting == "x11" || setting == "gnome" || setting == "portal";
}

RouteChoice choose_input_route(const SessionEnvironment& environment, const RouteProbes& probes) {
    // Comparing an optional with a string literal is false when the variable is unset, so an unset
    // or unknown setting falls through every test here.
    if (environment.setting == "wayland") return {LinuxRoute::wayland, false};
    if (environment.setting == "x11") return {LinuxRoute::x11, false};
    if (environment.setting == "gnome") return {LinuxRoute::gnome, false};
    if (environment.setting == "portal") return {LinuxRoute::portal, false};
    // A WAYLAND_DISPLAY set but empty does not count, for example WAYLAND_DISPLAY="" with
    // XDG_SESSION_TYPE=x11 gives plain X11 with no flag.
    const bool wayland_session = (environment.wayland_display && !environment.wayland_display->empty()) ||
                                 environment.session_type == "wayland";
    if (!wayland_session) return {LinuxRoute::x11, false};
    // Each probe runs only when the one before it answered no.
    if (probes.offers_virtual_input()) return {LinuxRoute::wayland, false};
    if (probes.offers_gnome_session()) return {LinuxRoute::gnome, false};
    if (probes.offers_portal_session()) return {LinuxRoute::portal, false};
    // Only this case sets x11_applications_only.
    return {LinuxRoute::x11, true};
}

}  // namespace tovarek::platform
