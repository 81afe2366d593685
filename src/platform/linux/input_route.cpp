// Linux: the input route chosen once at start among the backends below it: XTest on X11, the
// wlroots virtual devices on Wayland, or a remote-desktop session (mutter's or the portal's).
#include <optional>

#include "core/log.h"
#include "platform/input_route.h"
#include "platform/keysyms/key_tables.h"
#include "platform/linux/route.h"
#include "platform/remote_desktop/input.h"
#include "platform/remote_desktop/portal.h"
#include "platform/remote_desktop/service.h"
#include "platform/wayland/connection.h"
#include "platform/wayland/input.h"
#include "platform/x11/input.h"

namespace tovarek::platform {
namespace {

// The environment is read and the desktop probed anew on every call, once for each
// open_input_route.
RouteChoice choose_route() {
    const SessionEnvironment environment = read_session_environment();
    if (environment.setting && !known_route_setting(*environment.setting)) {
        log_error("TOVAREK_INPUT=" + *environment.setting + " is none of wayland, gnome, portal, x11; ignored");
    }
    // The mutter probe counts a session as offered when what open_mutter returns converts to true.
    // The other two probes are passed as they are.
    const RouteChoice chosen = choose_input_route(
        environment,
        {.offers_virtual_input = wayland::compositor_offers_virtual_input,
         .offers_gnome_session = [] { return static_cast<bool>(remote_desktop::RemoteDesktop::open_mutter()); },
         .offers_portal_session = remote_desktop::portal_offers_remote_desktop});
    if (chosen.x11_applications_only) {
        log_error("This Wayland desktop offers no virtual pointer or keyboard, nor a remote desktop "
                  "session: pointer and keys reach only X11 applications");
    }
    return chosen;
}

// The remote-desktop service of a route, if it is one.
std::optional<remote_desktop::Service> session_service(LinuxRoute route) {
    switch (route) {
    case LinuxRoute::gnome: return remote_desktop::Service::mutter;
    case LinuxRoute::portal: return remote_desktop::Service::portal;
    case LinuxRoute::x11:
    case LinuxRoute::wayland: return std::nullopt;
    }
    return std::nullopt;
}

class LinuxInputRoute final : public InputRoute {
public:
    // The service is worked out once here, so each method below only checks whether service_ is
    // set.
    explicit LinuxInputRoute(RouteChoice choice) : choice_(choice), service_(session_service(choice.route)) {}

    // A session route opens its remote-desktop input. Of the others, only Wayland opens the
    // virtual devices, and X11, including the X11-only fallback, opens XTest.
    InputDevicePtr open_device() override {
        if (service_) return remote_desktop::open_input(*service_);
        return choice_.route == LinuxRoute::wayland ? wayland::open_input() : x11::open_input();
    }

    // There is no system permission to check: the route is allowed when its session is usable or
    // its Wayland or X11 connection is ready.
    bool input_allowed() override {
        if (service_) return remote_desktop::session_usable(*service_);
        return choice_.route == LinuxRoute::wayland ? wayland::input_ready() : x11::input_ready();
    }

    bool reaches_only_x11_applications() override { return choice_.x11_applications_only; }

    std::vector<std::string> status_lines() override {
        // Only session routes have status to show; X11 and Wayland give an empty list.
        if (service_) return remote_desktop::status_lines(*service_);
        return {};
    }

    // The route holds only values chosen at start, so stopping it has nothing to close.
    void stop() override {}

private:
    RouteChoice choice_;
    std::optional<remote_desktop::Service> service_;
};

}  // namespace

// The choice is made once for each route object, and the object is shared by everyone who holds
// the returned pointer.
std::shared_ptr<InputRoute> open_input_route() { return std::make_shared<LinuxInputRoute>(choose_route()); }

KeyAction zoom_shortcut(Zoom zoom) { return linux_zoom_keys(zoom); }

}  // namespace tovarek::platform
