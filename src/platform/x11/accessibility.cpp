// Linux (X11): whether input can be posted, and the screen capture permission.
#include <X11/Xlib.h>

#include <memory>

#include "platform/linux/backend.h"

namespace tovarek::platform {
namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

}  // namespace

namespace x11 {

bool input_ready() {
    // The window asks twice a second, so the connection is opened once and kept; only the
    // main thread asks. Without a display it is tried again on the next call.
    static std::unique_ptr<Display, DisplayCloser> display;
    if (!display) display.reset(XOpenDisplay(nullptr));
    if (!display) return false;
    int opcode = 0, first_event = 0, first_error = 0;
    return XQueryExtension(display.get(), "XTEST", &opcode, &first_event, &first_error) == True;
}

}  // namespace x11

// The screencapture helper reads the root window, which every X client may do.
bool screen_capture_allowed() { return true; }
void open_screen_recording_settings() {}
void ask_for_screen_capture_permission() {}

// X11 and Wayland ask no permission of their own that a build could lose.
void ask_for_input_permission() {}
void remember_permission_allowed(Permission) {}
bool permission_allowed_to_other_build(Permission) { return false; }

}  // namespace tovarek::platform
