#pragma once

// Linux has four ways to post input, chosen once at run time (route.h): XTest on an X server,
// the wlroots virtual pointer and keyboard on a Wayland compositor, and a remote-desktop session
// on the session bus (mutter's own on GNOME, or the desktop portal's). Each implements this
// interface; dispatch.cpp forwards the seam's functions to the chosen one.

#include <linux/input-event-codes.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tovarek::platform {

struct InputDevice {
    InputDevice() = default;
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;
    virtual ~InputDevice() = default;

    // The motion may wait in a buffer until flush(); every other call sends at once, buffered
    // motion first.
    virtual void move_by(std::int32_t dx, std::int32_t dy) = 0;
    virtual void flush() = 0;
    // n wheel steps; positive n scrolls down (vertical) or right (horizontal).
    virtual void scroll(bool vertical, std::int32_t n) = 0;
    virtual void press(Button button) = 0;
    virtual void release(Button button) = 0;
    virtual void click(Button button) = 0;
    virtual void release_held() = 0;
    virtual Result<void> key(MacKeyCode key, const Modifiers& modifiers) = 0;
    virtual Result<void> text(std::string_view text, const Modifiers& modifiers) = 0;
    virtual Result<void> delete_backward(std::uint64_t count) = 0;
};

// The kernel's code for a button (BTN_LEFT, ...), as the Wayland and remote-desktop routes send it.
inline std::uint32_t evdev_button(Button button) {
    switch (button) {
    case Button::left: return BTN_LEFT;
    case Button::middle: return BTN_MIDDLE;
    case Button::right: return BTN_RIGHT;
    }
    return BTN_LEFT;
}

namespace x11 {
InputDevicePtr open_input();
// Whether the X server offers XTEST. Main thread only.
bool input_ready();
}  // namespace x11

namespace wayland {
InputDevicePtr open_input();
// Whether the agent's virtual keyboard is up and its compositor connection healthy.
bool input_ready();
// The agent's one virtual keyboard, shared by every worker.
Result<void> perform_key_action(const KeyAction& action);
}  // namespace wayland

namespace gnome {
enum class Service;
InputDevicePtr open_input(Service service);
}  // namespace gnome

}  // namespace tovarek::platform
