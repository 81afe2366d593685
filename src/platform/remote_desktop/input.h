#pragma once

// Linux (GNOME and the portal): each worker's input device, posted through the shared
// remote-desktop session.

#include "platform/input_device.h"
#include "platform/remote_desktop/remote_desktop.h"

namespace tovarek::platform::remote_desktop {

// Always a device: without a session its events are dropped until one is made again.
InputDevicePtr open_input(Service service);

}  // namespace tovarek::platform::remote_desktop
