// Linux stand-in for macOS osascript: performs exactly the scripts the agent emits.
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>

#include "osascript/display.h"
#include "osascript/script.h"
#include "osascript/typing.h"
#include "osascript/volume.h"
#include "platform/linux/route.h"
#include "platform/wayland/connection.h"
#include "platform/wayland/keyboard.h"

namespace {

int fail(const std::string& why) {
    std::fprintf(stderr, "osascript: %s\n", why.c_str());
    return 1;
}

// Keys on a wlroots compositor: a virtual keyboard made for this one script. It waits before its
// first keys and after its last, so that applications meet the new device and read every key.
int perform_on_wayland(const tovarek::helper::Command& command) {
    const auto keyboard = tovarek::platform::wayland::VirtualKeyboard::open();
    if (!keyboard) return fail(keyboard.error().message);
    const auto done = (*keyboard)->perform(command);
    (*keyboard)->settle();
    return done ? 0 : fail(done.error().message);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tovarek::helper;
    if (argc != 3 || std::string_view(argv[1]) != "-e") return fail("usage: osascript -e SCRIPT");
    const ParsedScript parsed = parse_script(argv[2]);
    if (!parsed.command) return fail(parsed.error);
    const Command& command = *parsed.command;

    std::string error;
    if (const auto* volume = std::get_if<VolumeCommand>(&command)) {
        return perform_volume(*volume, error) ? 0 : fail(error);
    }
    // The same choice as the agent's: a Wayland session with the wlroots protocols, else X11.
    using namespace tovarek::platform;
    if (choose_input_route(read_session_environment(), wayland::compositor_offers_virtual_input).route ==
        InputRoute::wayland) {
        return perform_on_wayland(command);
    }
    const DisplayHandle display = open_display_with_xtest(error);
    if (!display) return fail(error);
    const bool done = std::holds_alternative<KeyCodeCommand>(command)
                          ? perform_key_code(display.get(), std::get<KeyCodeCommand>(command), error)
                          : perform_keystroke(display.get(), std::get<KeystrokeCommand>(command), error);
    return done ? 0 : fail(error);
}
