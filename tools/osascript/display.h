#pragma once

// The X connection the helper types through.

#include <X11/Xlib.h>

#include <memory>

#include "core/result.h"

namespace tovarek::helper {

struct DisplayCloser {
    void operator()(Display* display) const;
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

// Opens $DISPLAY and checks that it offers XTEST.
Result<DisplayHandle> open_display_with_xtest();

// Turns X protocol errors into a flag instead of Xlib's default exit, so that a
// failed request still lets the keymap be restored. Only one exists at a time.
class XErrorTrap {
public:
    XErrorTrap();
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Waits for the server to handle every request sent so far; true when none failed.
    bool sync(Display* display);

private:
    int (*previous_)(Display*, XErrorEvent*);
};

}  // namespace tovarek::helper
