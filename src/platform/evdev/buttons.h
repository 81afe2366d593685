#pragma once

// The kernel's button codes (BTN_LEFT, ...), as the Wayland and remote-desktop devices send them.

#include <linux/input-event-codes.h>

#include <cstdint>

#include "platform/input_device.h"

namespace tovarek::platform {

inline std::uint32_t evdev_button(Button button) {
    switch (button) {
    case Button::left: return BTN_LEFT;
    case Button::middle: return BTN_MIDDLE;
    case Button::right: return BTN_RIGHT;
    }
    return BTN_LEFT;
}

}  // namespace tovarek::platform
