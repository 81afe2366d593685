#pragma once

// Linux (Wayland): the input device through the wlroots virtual pointer, with keys through the
// run's one virtual keyboard.

#include "platform/input_device.h"
#include "platform/wayland/keys_service.h"

namespace tovarek::platform::wayland {

// Null when the compositor offers no virtual pointer. keys outlives the device.
InputDevicePtr open_input(KeyboardService& keys);

}  // namespace tovarek::platform::wayland
