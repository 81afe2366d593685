#pragma once

// macOS: what the input route (input_route.cpp) is made of.

#include "platform/input_device.h"

namespace tovarek::platform::macos {

// One worker's CoreGraphics event source (input.mm). Null when none can be made.
InputDevicePtr open_event_device();

// Whether the window server lets this process post events: the Accessibility permission, asked
// afresh (accessibility.cpp).
bool input_allowed();

}  // namespace tovarek::platform::macos
