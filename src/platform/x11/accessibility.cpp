// Linux (X11): the input and screen capture permissions.
#include <X11/Xlib.h>

#include <memory>

#include "platform/platform.h"

namespace tovarek::platform {
namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

}  // namespace

bool accessibility_trusted() {
    // The window asks twice a second, so the connection is opened once and kept; only the
    // main thread asks. Without a display it is tried again on the next call.
    static std::unique_ptr<Display, DisplayCloser> display;
    if (!display) display.reset(XOpenDisplay(nullptr));
    if (!display) return false;
    int opcode = 0, first_event = 0, first_error = 0;
    return XQueryExtension(display.get(), "XTEST", &opcode, &first_event, &first_error) == True;
}

// X11 has no permission pane to open: posting input needs only the XTEST extension,
// which the X server either offers or not.
void open_accessibility_settings() {}

// The screencapture helper reads the root window, which every X client may do.
bool screen_capture_allowed() { return true; }
void open_screen_recording_settings() {}

}  // namespace tovarek::platform
