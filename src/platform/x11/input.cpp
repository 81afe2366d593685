// Linux (X11): input synthesis through XTest.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>

#include "platform/platform.h"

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

}  // namespace

// One X connection per worker, used by that worker's thread only. X clients count double
// clicks themselves from the press times, so no click count is kept here.
struct InputDevice {
    DisplayHandle display;
    std::array<bool, 3> held{};
};

void InputDeviceDeleter::operator()(InputDevice* device) const {
    if (device == nullptr) return;
    release_held_buttons(*device);
    delete device;
}

InputDevicePtr open_input_device() {
    DisplayHandle display(XOpenDisplay(nullptr));
    if (!display) return nullptr;
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display.get(), &event_base, &error_base, &major, &minor)) return nullptr;
    return InputDevicePtr(new InputDevice{std::move(display), {}});
}

void move_pointer_by(InputDevice& device, std::int32_t dx, std::int32_t dy) {
    Display* display = device.display.get();
    // Relative XTest motion lands at (x + dx, y + dy) like an absolute move from the pointer's
    // position, but without a round trip to read that position first (which capped the agent at
    // about 10,000 moves a second); the server does not accelerate XTest motion. A held button
    // makes it a drag by itself.
    XTestFakeRelativeMotionEvent(display, clamp_coordinate(dx), clamp_coordinate(dy), CurrentTime);
    XFlush(display);
}

namespace {

void wheel_clicks(InputDevice& device, unsigned int button, std::int64_t clicks) {
    Display* display = device.display.get();
    clicks = std::min(clicks, max_wheel_clicks);
    for (std::int64_t i = 0; i < clicks; ++i) {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
    }
    XFlush(display);
}

}  // namespace

// A positive n is macOS's negative wheel, which scrolls down (right): X buttons 5 (7); negative n: 4 (6).
void scroll_lines_vertical(InputDevice& device, std::int32_t n) {
    if (n != 0) wheel_clicks(device, n > 0 ? 5 : 4, n > 0 ? std::int64_t{n} : -std::int64_t{n});
}

void scroll_lines_horizontal(InputDevice& device, std::int32_t n) {
    if (n != 0) wheel_clicks(device, n > 0 ? 7 : 6, n > 0 ? std::int64_t{n} : -std::int64_t{n});
}

void press_button(InputDevice& device, Button button) {
    XTestFakeButtonEvent(device.display.get(), x_button(button), True, CurrentTime);
    device.held[static_cast<std::size_t>(button)] = true;
    XFlush(device.display.get());
}

void release_button(InputDevice& device, Button button) {
    XTestFakeButtonEvent(device.display.get(), x_button(button), False, CurrentTime);
    device.held[static_cast<std::size_t>(button)] = false;
    XFlush(device.display.get());
}

void click_button(InputDevice& device, Button button) {
    XTestFakeButtonEvent(device.display.get(), x_button(button), True, CurrentTime);
    XTestFakeButtonEvent(device.display.get(), x_button(button), False, CurrentTime);
    device.held[static_cast<std::size_t>(button)] = false;
    XFlush(device.display.get());
}

void release_held_buttons(InputDevice& device) {
    for (const Button button : {Button::left, Button::middle, Button::right}) {
        if (device.held[static_cast<std::size_t>(button)]) release_button(device, button);
    }
}

// The X media keysyms are typed by the osascript helper from the key-code scripts instead.
bool post_media_key(InputDevice&, MediaKey) { return false; }

}  // namespace tovarek::platform
