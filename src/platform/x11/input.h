#pragma once

// Linux (X11): the input device through XTest, one X connection per worker.

#include "platform/input_device.h"

namespace tovarek::platform::x11 {

// Null without a display or XTEST.
InputDevicePtr open_input();

// Whether the X server offers XTEST. Main thread only.
bool input_ready();

}  // namespace tovarek::platform::x11
