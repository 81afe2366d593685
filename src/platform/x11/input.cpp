// Linux (X11): input synthesis through XTest.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>

#include "platform/linux/backend.h"

namespace tovarek::platform {
namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

// Wheel clicks per scroll call. On macOS a scroll is one event whatever its size; here each
// line is a click, so an absurd line count must not hold the worker and the X server for hours.
constexpr std::int64_t max_wheel_clicks = 1000;

unsigned int x_button(Button button) {
    switch (button) {
    case Button::left: return 1;
    case Button::middle: return 2;
    case Button::right: return 3;
    }
    return 1;
}

// X carries motion as 16-bit values; the server then keeps the pointer on the screen.
int clamp_coordinate(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int16_t>::min(),
                                                     std::numeric_limits<std::int16_t>::max()));
}

// One X connection per worker, used by that worker's thread only. X clients count double
// clicks themselves from the press times, so no click count is kept here.
class XTestInput final : public InputDevice {
public:
    explicit XTestInput(DisplayHandle display) : display_(std::move(display)) {}

    void move_by(std::int32_t dx, std::int32_t dy) override {
        // Relative XTest motion lands at (x + dx, y + dy) like an absolute move from the pointer's
        // position, but without a round trip to read that position first (which capped the agent at
        // about 10,000 moves a second); the server does not accelerate XTest motion. A held button
        // makes it a drag by itself. Left in Xlib's buffer: a batch of motions goes out in one
        // write and wakes the server once (Xlib writes by itself when the buffer fills).
        XTestFakeRelativeMotionEvent(display_.get(), clamp_coordinate(dx), clamp_coordinate(dy), CurrentTime);
    }

    void flush() override { XFlush(display_.get()); }

    // A positive n is macOS's negative wheel, which scrolls down (right): X buttons 5 (7); negative n: 4 (6).
    void scroll(bool vertical, std::int32_t n) override {
        if (n == 0) return;
        const unsigned int button = vertical ? (n > 0 ? 5 : 4) : (n > 0 ? 7 : 6);
        const std::int64_t clicks = std::min(n > 0 ? std::int64_t{n} : -std::int64_t{n}, max_wheel_clicks);
        for (std::int64_t i = 0; i < clicks; ++i) {
            XTestFakeButtonEvent(display_.get(), button, True, CurrentTime);
            XTestFakeButtonEvent(display_.get(), button, False, CurrentTime);
        }
        XFlush(display_.get());
    }

    void press(Button button) override {
        XTestFakeButtonEvent(display_.get(), x_button(button), True, CurrentTime);
        held_[static_cast<std::size_t>(button)] = true;
        XFlush(display_.get());
    }

    void release(Button button) override {
        XTestFakeButtonEvent(display_.get(), x_button(button), False, CurrentTime);
        held_[static_cast<std::size_t>(button)] = false;
        XFlush(display_.get());
    }

    void click(Button button) override {
        XTestFakeButtonEvent(display_.get(), x_button(button), True, CurrentTime);
        XTestFakeButtonEvent(display_.get(), x_button(button), False, CurrentTime);
        held_[static_cast<std::size_t>(button)] = false;
        XFlush(display_.get());
    }

    void release_held() override {
        for (const Button button : {Button::left, Button::middle, Button::right}) {
            if (held_[static_cast<std::size_t>(button)]) release(button);
        }
    }

private:
    DisplayHandle display_;
    std::array<bool, 3> held_{};
};

}  // namespace

namespace x11 {

InputDevicePtr open_input() {
    DisplayHandle display(XOpenDisplay(nullptr));
    if (!display) return nullptr;
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display.get(), &event_base, &error_base, &major, &minor)) return nullptr;
    return InputDevicePtr(new XTestInput(std::move(display)));
}

}  // namespace x11
}  // namespace tovarek::platform
