#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cmath>
#include <stdexcept>

#include "clock.h"
#include "observer.h"
#include "path.h"

namespace bench {
namespace {

struct DisplayConnection {
    Display* display = XOpenDisplay(nullptr);
    DisplayConnection() {
        if (display == nullptr) throw std::runtime_error("cannot open the X display");
    }
    ~DisplayConnection() { XCloseDisplay(display); }
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;
};

// A circle (radius about 170 pixels, drawn clockwise from here) stays on the right half.
int park_x(Display* display) { return DisplayWidth(display, DefaultScreen(display)) * 3 / 4; }
int park_y(Display* display) { return DisplayHeight(display, DefaultScreen(display)) / 4; }

}  // namespace

void park_pointer() {
    DisplayConnection c;
    const int screen = DefaultScreen(c.display);
    XWarpPointer(c.display, None, RootWindow(c.display, screen), 0, 0, 0, 0, park_x(c.display),
                 park_y(c.display));
    XSync(c.display, False);
}

std::vector<std::int64_t> post_xtest_motion(double rate_hz, double seconds) {
    DisplayConnection c;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(c.display, &event, &error, &major, &minor))
        throw std::runtime_error("the X server has no XTEST extension");
    const int screen = DefaultScreen(c.display);
    int x = park_x(c.display);
    int y = park_y(c.display);

    const auto frames = static_cast<std::int64_t>(rate_hz * seconds);
    const auto period = static_cast<std::int64_t>(1e9 / rate_hz);
    std::vector<std::int64_t> stamps;
    stamps.reserve(static_cast<std::size_t>(frames));
    const std::int64_t start = now_ns();
    for (std::int64_t k = 0; k < frames; ++k) {
        // Five pixels along the same circle the phones draw: every post moves the pointer.
        const Delta d = circle_delta(0, k);
        x += static_cast<int>(std::lround(d.dx * 5 / 3));
        y += static_cast<int>(std::lround(d.dy * 5 / 3));
        sleep_until_ns(start + k * period);
        stamps.push_back(now_ns());
        XTestFakeMotionEvent(c.display, screen, x, y, CurrentTime);
        XFlush(c.display);
    }
    XSync(c.display, False);
    return stamps;
}

std::size_t post_xtest_motion_flood(double seconds, int batch) {
    DisplayConnection c;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(c.display, &event, &error, &major, &minor))
        throw std::runtime_error("the X server has no XTEST extension");
    const std::int64_t end = now_ns() + static_cast<std::int64_t>(seconds * 1e9);
    std::size_t posted = 0;
    while (now_ns() < end) {
        for (int i = 0; i < batch; ++i, ++posted) {
            XTestFakeRelativeMotionEvent(c.display, posted % 2 == 0 ? 1 : -1, 0, CurrentTime);
        }
        XFlush(c.display);
    }
    XSync(c.display, False);
    return posted;
}

std::int64_t post_xtest_return() {
    static DisplayConnection c;
    const KeyCode keycode = XKeysymToKeycode(c.display, 0xff0d);  // Return
    const std::int64_t stamp = now_ns();
    XTestFakeKeyEvent(c.display, keycode, True, CurrentTime);
    XTestFakeKeyEvent(c.display, keycode, False, CurrentTime);
    XFlush(c.display);
    return stamp;
}

}  // namespace bench
