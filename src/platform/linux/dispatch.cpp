// Linux: the seam's functions, forwarded to the input route chosen once at run time.
#include <cstdio>

#include "platform/linux/backend.h"
#include "platform/linux/route.h"

namespace tovarek::platform {
namespace {

const RouteChoice& route() {
    static const RouteChoice choice = [] {
        const SessionEnvironment environment = read_session_environment();
        if (environment.setting && !known_route_setting(*environment.setting)) {
            std::fprintf(stderr, "TOVAREK_INPUT=%s is neither wayland nor x11; ignored\n",
                         environment.setting->c_str());
        }
        const RouteChoice chosen = choose_input_route(environment, wayland::compositor_offers_virtual_input);
        if (chosen.x11_applications_only) {
            std::fputs("This Wayland compositor offers no virtual pointer or keyboard: pointer and keys "
                       "reach only X11 applications\n",
                       stderr);
        }
        return chosen;
    }();
    return choice;
}

bool on_wayland() { return route().route == InputRoute::wayland; }

}  // namespace

void InputSynthDeleter::operator()(InputSynth* synth) const {
    if (synth == nullptr) return;
    synth->release_held();
    delete synth;
}

InputHandle create_input() { return on_wayland() ? wayland::open_input() : x11::open_input(); }

void move_pointer_by(InputSynth& synth, std::int32_t dx, std::int32_t dy) { synth.move_by(dx, dy); }
void scroll_lines_vertical(InputSynth& synth, std::int32_t n) { synth.scroll(true, n); }
void scroll_lines_horizontal(InputSynth& synth, std::int32_t n) { synth.scroll(false, n); }
void press_button(InputSynth& synth, Button button) { synth.press(button); }
void release_button(InputSynth& synth, Button button) { synth.release(button); }
void click_button(InputSynth& synth, Button button) { synth.click(button); }
void release_held_buttons(InputSynth& synth) { synth.release_held(); }

bool accessibility_trusted() { return on_wayland() ? wayland::input_ready() : x11::input_ready(); }

bool input_reaches_only_x11_applications() { return route().x11_applications_only; }

// Neither X11 nor a wlroots compositor has a permission pane to open: the route either works or not.
void open_accessibility_settings() {}

std::optional<bool> perform_key_script(const std::string& script) {
    if (!on_wayland()) return std::nullopt;
    return wayland::perform_key_script(script);
}

}  // namespace tovarek::platform
