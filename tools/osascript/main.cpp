// Linux stand-in for macOS osascript: performs the volume scripts the agent emits, and key
// scripts with the agent's own keyboard code (the agent itself posts its keys).
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "core/log.h"
#include "protocol/script_parser.h"
#include "osascript/volume.h"
#include "platform/linux/route.h"
#include "platform/wayland/connection.h"
#include "platform/wayland/keyboard.h"
#include "platform/x11/keyboard.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>

namespace {

// Like the real osascript: a line on standard error and exit status 1.
int fail(std::string_view why) {
    tovarek::log_error("osascript: " + std::string(why));
    return 1;
}

int outcome(const tovarek::Result<void>& done) { return done ? 0 : fail(done.error().message); }

// Keys on a wlroots compositor: a virtual keyboard made for this one action. It waits before its
// first keys and after its last, so that applications meet the new device and read every key.
tovarek::Result<void> perform_on_wayland(const tovarek::KeyAction& action) {
    auto keyboard = tovarek::platform::wayland::VirtualKeyboard::open();
    if (!keyboard) return keyboard.error();
    auto done = (*keyboard)->perform(action);
    (*keyboard)->settle();
    return done;
}

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

// Keys on X11: the agent's own XTest keyboard, on a connection of this process.
tovarek::Result<void> perform_on_x11(const tovarek::KeyAction& action) {
    std::unique_ptr<xcb_connection_t, Disconnect> connection(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get())) return tovarek::Error{"cannot open the X display"};
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection.get(), &xcb_test_id);
    if (xtest == nullptr || !xtest->present) return tovarek::Error{"the X display has no XTEST extension"};
    const char* name = std::getenv("DISPLAY");
    tovarek::platform::x11::Keyboard keyboard(connection.get(), name != nullptr ? name : "");
    auto done = std::visit(
        [&](const auto& key) -> tovarek::Result<void> {
            if constexpr (std::is_same_v<std::decay_t<decltype(key)>, tovarek::MacKeyCode>) {
                return keyboard.tap(key, action.modifiers);
            } else {
                return keyboard.type(key, action.modifiers);
            }
        },
        action.key);
    // The server has carried out every key before the connection closes.
    std::free(xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()), nullptr));
    return done;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tovarek;
    using namespace tovarek::helper;
    if (argc != 3 || std::string_view(argv[1]) != "-e") return fail("usage: osascript -e SCRIPT");
    const auto parsed = parse_script(argv[2]);
    if (!parsed) return fail(parsed.error().message);

    if (const auto* volume = std::get_if<VolumeScript>(&*parsed)) return outcome(perform_volume(*volume));
    const auto& action = std::get<KeyAction>(*parsed);
    // The agent's choice, as far as the helper goes: a Wayland session with the wlroots protocols,
    // else X11. The remote desktop sessions are the agent's own; the helper has none.
    using namespace tovarek::platform;
    const RouteProbes probes{.offers_virtual_input = wayland::compositor_offers_virtual_input,
                             .offers_gnome_session = [] { return false; },
                             .offers_portal_session = [] { return false; }};
    if (choose_input_route(read_session_environment(), probes).route == LinuxRoute::wayland) {
        return outcome(perform_on_wayland(action));
    }
    return outcome(perform_on_x11(action));
}
