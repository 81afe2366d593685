// Linux: the seam's functions, forwarded to the input route chosen once at run time.
#include "core/log.h"
#include "platform/linux/backend.h"
#include "platform/linux/key_tables.h"
#include "platform/gnome/portal.h"
#include "platform/gnome/service.h"
#include "platform/linux/route.h"
#include "platform/wayland/connection.h"

namespace tovarek::platform {
namespace {

// The function-local static is built once, on the first call, and C++ makes that first build
// thread-safe. The environment is therefore read, any warning logged and the desktop probes run
// once per process, and every later call returns the same choice.
const RouteChoice& route() {
    static const RouteChoice choice = [] {
        const SessionEnvironment environment = read_session_environment();
        // An unknown setting is only logged here; choose_input_route matches none of its four
        // names, so it falls back to the automatic choice.
        if (environment.setting && !known_route_setting(*environment.setting)) {
            log_error("TOVAREK_INPUT=" + *environment.setting + " is none of wayland, gnome, portal, x11; ignored");
        }
        // The probes go in as callables so that choose_input_route can skip those it does not
        // need. The mutter probe counts a session as offered when what open_mutter returns
        // converts to true.
        const RouteChoice chosen = choose_input_route(
            environment, {.offers_virtual_input = wayland::compositor_offers_virtual_input,
                          .offers_gnome_session = [] { return static_cast<bool>(gnome::RemoteDesktop::open_mutter()); },
                          .offers_portal_session = gnome::portal_offers_remote_desktop});
        // The lambda runs once, so this warning is logged at most once.
        if (chosen.x11_applications_only) {
            log_error("This Wayland desktop offers no virtual pointer or keyboard, nor a remote desktop "
                      "session: pointer and keys reach only X11 applications");
        }
        return chosen;
    }();
    return choice;
}

bool on_wayland() { return route().route == InputRoute::wayland; }

// The remote-desktop service of the chosen route, if it is one.
std::optional<gnome::Service> session_service() {
    // Every enumerator has a case, so the return after the switch is reached only with a value
    // outside the enumeration.
    switch (route().route) {
    case InputRoute::gnome: return gnome::Service::mutter;
    case InputRoute::portal: return gnome::Service::portal;
    case InputRoute::x11:
    case InputRoute::wayland: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

// A null device is skipped. Otherwise release_held runs before delete, so the backend can let go
// of the buttons it holds before the device is destroyed.
void InputDeviceDeleter::operator()(InputDevice* device) const {
    if (device == nullptr) return;
    device->release_held();
    delete device;
}

// The session routes are checked first. Every route that is neither a session nor Wayland opens
// XTest, including the fallback flagged as reaching only X11 applications.
InputDevicePtr open_input_device() {
    if (const auto service = session_service()) return gnome::open_input(*service);
    return on_wayland() ? wayland::open_input() : x11::open_input();
}

// Each of these forwards to the device, and the scroll bool picks vertical (true) or horizontal
// (false).
void move_pointer_by(InputDevice& device, std::int32_t dx, std::int32_t dy) { device.move_by(dx, dy); }
void flush_input(InputDevice& device) { device.flush(); }
void scroll_lines_vertical(InputDevice& device, std::int32_t n) { device.scroll(true, n); }
void scroll_lines_horizontal(InputDevice& device, std::int32_t n) { device.scroll(false, n); }
void press_button(InputDevice& device, Button button) { device.press(button); }
void release_button(InputDevice& device, Button button) { device.release(button); }
void click_button(InputDevice& device, Button button) { device.click(button); }
void release_held_buttons(InputDevice& device) { device.release_held(); }

// Media keys become key-code actions: their X keysyms, typed like any other key.
bool post_media_key(InputDevice&, MediaKey) { return false; }

// The answer is the chosen route's own readiness, since Linux has no system permission to ask
// about.
bool accessibility_trusted() {
    if (const auto service = session_service()) return gnome::session_usable(*service);
    return on_wayland() ? wayland::input_ready() : x11::input_ready();
}

bool input_reaches_only_x11_applications() { return route().x11_applications_only; }

// Only the remote-desktop routes report status lines; X11 and Wayland give none.
std::vector<std::string> input_route_status() {
    if (const auto service = session_service()) return gnome::status_lines(*service);
    return {};
}

// No Linux route has a permission pane to open: the route works, or the portal asks by itself.
void open_accessibility_settings() {}

Result<void> post_key(InputDevice& device, MacKeyCode key, const Modifiers& modifiers) {
    return device.key(key, modifiers);
}
Result<void> type_text(InputDevice& device, std::string_view text, const Modifiers& modifiers) {
    return device.text(text, modifiers);
}
Result<void> delete_backward(InputDevice& device, std::uint64_t count) { return device.delete_backward(count); }

KeyAction zoom_shortcut(Zoom zoom) { return linux_zoom_keys(zoom); }

}  // namespace tovarek::platform
