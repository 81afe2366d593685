// Linux: the input route chosen once at start among the backends below it: XTest on X11, the
// wlroots virtual devices on Wayland, or a remote-desktop session (mutter's or the portal's).
#include <memory>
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
#include "platform/wayland/keys_service.h"
#include "platform/x11/input.h"

namespace tovarek::platform {
namespace {

RouteChoice choose_route() {
    const SessionEnvironment environment = read_session_environment();
    if (environment.setting && !known_route_setting(*environment.setting)) {
        log_error("TOVAREK_INPUT=" + *environment.setting + " is none of wayland, gnome, portal, x11; ignored");
    }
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

// Owns what the chosen backend's devices share for the run: the remote-desktop session and its
// keys, or the one Wayland keyboard. Each is made here, empty, and makes what it holds when first
// needed; it ends with the route, after every device is gone.
class LinuxInputRoute final : public InputRoute {
public:
    explicit LinuxInputRoute(RouteChoice choice) : choice_(choice) {
        if (const auto service = session_service(choice.route)) {
            session_ = std::make_unique<remote_desktop::SessionHolder>(*service);
            session_keys_ = std::make_unique<remote_desktop::SessionKeys>(*session_);
        } else if (choice.route == LinuxRoute::wayland) {
            keyboard_ = std::make_unique<wayland::KeyboardService>();
        }
    }

    InputDevicePtr open_device() override {
        if (session_) return remote_desktop::open_input(*session_, *session_keys_);
        if (keyboard_) return wayland::open_input(*keyboard_);
        return x11::open_input();
    }

    bool input_allowed() override {
        if (session_) return session_->usable();
        if (keyboard_) return keyboard_->ready();
        return x11::input_ready();
    }

    bool reaches_only_x11_applications() override { return choice_.x11_applications_only; }

    std::vector<std::string> status_lines() override {
        if (session_) return session_->status_lines();
        return {};
    }

    void stop() override {
        if (session_) session_->stop();
    }

private:
    RouteChoice choice_;
    // Declared in this order so that the keys go before the session they use.
    std::unique_ptr<remote_desktop::SessionHolder> session_;
    std::unique_ptr<remote_desktop::SessionKeys> session_keys_;
    std::unique_ptr<wayland::KeyboardService> keyboard_;
};

}  // namespace

std::shared_ptr<InputRoute> open_input_route() { return std::make_shared<LinuxInputRoute>(choose_route()); }

KeyAction zoom_shortcut(Zoom zoom) { return linux_zoom_keys(zoom); }

}  // namespace tovarek::platform
