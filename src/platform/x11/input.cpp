// Linux (X11): pointer, buttons, scroll and keys through XTest, spoken through XCB.
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

#include "platform/x11/input.h"
#include "platform/x11/keyboard.h"

namespace tovarek::platform::x11 {
namespace {

struct ConnectionCloser {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using ConnectionHandle = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

// Wheel clicks per scroll call. On macOS a scroll is one event whatever its size; here each
// line is a click, so an absurd line count must not hold the worker and the X server for hours.
constexpr std::int64_t max_wheel_clicks = 1000;

std::uint8_t x_button(Button button) {
    switch (button) {
    case Button::left: return 1;
    case Button::middle: return 2;
    case Button::right: return 3;
    }
    return 1;
}

// X carries motion as 16-bit values; the server then keeps the pointer on the screen.
std::int16_t clamp_coordinate(std::int64_t value) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int16_t>::min(),
                                                              std::numeric_limits<std::int16_t>::max()));
}

// One X connection per worker, used by that worker's thread only. X clients count double
// clicks themselves from the press times, so no click count is kept here.
// XCB rather than Xlib: a flush is one write, where Xlib also reads the connection twice
// after every write to look for events, two more system calls for every pointer message.
// Nothing here waits for a reply; an error the server might send for a request is never read.
class XTestInput final : public InputDevice {
public:
    XTestInput(ConnectionHandle connection, std::string display_name)
        : connection_(std::move(connection)), keyboard_(connection_.get(), std::move(display_name)) {}

    // The server may drop what a closing connection sent last (the releases of held buttons):
    // one round trip first makes sure it has carried all of it out.
    ~XTestInput() override {
        (void)keyboard_.hold({});  // the worker has released them already; this is the last way out
        std::free(xcb_get_input_focus_reply(connection_.get(), xcb_get_input_focus(connection_.get()), nullptr));
    }

    void move_by(std::int32_t dx, std::int32_t dy) override {
        // Relative XTest motion lands at (x + dx, y + dy) like an absolute move from the pointer's
        // position, but without a round trip to read that position first (which capped the agent at
        // about 10,000 moves a second); the server does not accelerate XTest motion. A held button
        // makes it a drag by itself. Left in the connection's buffer: a batch of motions goes out
        // in one write and wakes the server once (XCB writes by itself when the buffer fills).
        xcb_test_fake_input(connection_.get(), XCB_MOTION_NOTIFY, relative, XCB_CURRENT_TIME, XCB_NONE,
                            clamp_coordinate(dx), clamp_coordinate(dy), core_device);
    }

    void flush() override { xcb_flush(connection_.get()); }

    // A positive n is macOS's negative wheel, which scrolls down (right): X buttons 5 (7); negative n: 4 (6).
    void scroll(ScrollAxis axis, std::int32_t n) override {
        if (n == 0) return;
        const bool vertical = axis == ScrollAxis::vertical;
        const std::uint8_t button = vertical ? (n > 0 ? 5 : 4) : (n > 0 ? 7 : 6);
        const std::int64_t clicks = std::min(n > 0 ? std::int64_t{n} : -std::int64_t{n}, max_wheel_clicks);
        for (std::int64_t i = 0; i < clicks; ++i) {
            fake_button(button, XCB_BUTTON_PRESS);
            fake_button(button, XCB_BUTTON_RELEASE);
        }
        flush();
    }

    void press(Button button) override {
        fake_button(x_button(button), XCB_BUTTON_PRESS);
        flush();
    }

    void release(Button button) override {
        fake_button(x_button(button), XCB_BUTTON_RELEASE);
        flush();
    }

    void click(Button button) override {
        fake_button(x_button(button), XCB_BUTTON_PRESS);
        fake_button(x_button(button), XCB_BUTTON_RELEASE);
        flush();
    }

    // The keyboard's media keys become key-code actions: their X keysyms, typed like any other key.
    bool post_media_key(MediaKey) override { return false; }

    Result<void> post_key(MacKeyCode key, const Modifiers& modifiers) override { return keyboard_.tap(key, modifiers); }
    Result<void> type_text(std::string_view text, const Modifiers& modifiers) override {
        return keyboard_.type(text, modifiers);
    }
    Result<void> delete_backward(std::uint64_t count) override { return keyboard_.delete_backward(count); }
    Result<void> hold_modifiers(const Modifiers& modifiers) override { return keyboard_.hold(modifiers); }

private:
    // XTest's fake motion: detail 1 makes it relative to where the pointer is.
    static constexpr std::uint8_t relative = 1;
    // The core pointer and keyboard, not one XInput device.
    static constexpr std::uint8_t core_device = 0;

    // At the pointer's position, at once.
    void fake_button(std::uint8_t button, std::uint8_t type) {
        xcb_test_fake_input(connection_.get(), type, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, core_device);
    }

    ConnectionHandle connection_;
    Keyboard keyboard_;
};

}  // namespace

InputDevicePtr open_input() {
    // xcb_connect returns a connection object even when it fails; it is freed all the same.
    ConnectionHandle connection(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get())) return nullptr;
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection.get(), &xcb_test_id);
    if (xtest == nullptr || !xtest->present) return nullptr;
    const char* display = std::getenv("DISPLAY");
    return std::make_unique<XTestInput>(std::move(connection), display != nullptr ? display : "");
}

}  // namespace tovarek::platform::x11
