#include "osascript/display.h"

#include <X11/extensions/XTest.h>

namespace tovarek::helper {
namespace {

// Xlib reports errors through a plain function pointer, so the flag cannot be a member.
bool x_error_seen = false;

int record_x_error(Display*, XErrorEvent*) {
    x_error_seen = true;
    return 0;
}

}  // namespace

void DisplayCloser::operator()(Display* display) const { XCloseDisplay(display); }

Result<DisplayHandle> open_display_with_xtest() {
    DisplayHandle display(XOpenDisplay(nullptr));
    if (!display) return Error{"cannot open the X display"};
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display.get(), &event_base, &error_base, &major, &minor)) {
        return Error{"the X display has no XTEST extension"};
    }
    return display;
}

XErrorTrap::XErrorTrap() : previous_(XSetErrorHandler(record_x_error)) { x_error_seen = false; }

XErrorTrap::~XErrorTrap() { XSetErrorHandler(previous_); }

bool XErrorTrap::sync(Display* display) {
    XSync(display, False);
    return !x_error_seen;
}

}  // namespace tovarek::helper
