#pragma once

// Linux (GNOME and the portal): each worker's input device, posted through the run's
// remote-desktop session.

#include "platform/input_device.h"
#include "platform/remote_desktop/keys.h"
#include "platform/remote_desktop/service.h"

namespace tovarek::platform::remote_desktop {

// Always a device: without a session its events are dropped until one is made again. A new
// phone may bring the portal's dialog, awaited here on the worker's thread. session and keys
// outlive the device.
InputDevicePtr open_input(SessionHolder& session, SessionKeys& keys);

}  // namespace tovarek::platform::remote_desktop
