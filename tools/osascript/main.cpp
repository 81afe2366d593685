// Linux stand-in for macOS osascript: performs exactly the scripts the agent emits.
#include <string>
#include <string_view>
#include <variant>

#include "core/log.h"
#include "osascript/display.h"
#include "protocol/script_parser.h"
#include "osascript/typing.h"
#include "osascript/volume.h"
#include "platform/linux/route.h"
#include "platform/wayland/connection.h"
#include "platform/wayland/keyboard.h"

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
    if (choose_input_route(read_session_environment(), probes).route == InputRoute::wayland) {
        return outcome(perform_on_wayland(action));
    }
    const auto display = open_display_with_xtest();
    if (!display) return fail(display.error().message);
    return outcome(perform_key_action(display->get(), action));
}
