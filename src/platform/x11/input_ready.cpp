// Linux (X11): whether input can be posted. Xlib here, apart from the XCB device: its macros
// (None, True, Bool) would clash there.
#include <X11/Xlib.h>

#include <memory>

#include "platform/x11/input.h"

namespace tovarek::platform::x11 {
namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

}  // namespace

bool input_ready() {
    // The window asks twice a second, so the connection is opened once and kept; only the
    // main thread asks. Without a display it is tried again on the next call.
    static std::unique_ptr<Display, DisplayCloser> display;
    if (!display) display.reset(XOpenDisplay(nullptr));
    if (!display) return false;
    int opcode = 0, first_event = 0, first_error = 0;
    return XQueryExtension(display.get(), "XTEST", &opcode, &first_event, &first_error) == True;
}

}  // namespace tovarek::platform::x11
