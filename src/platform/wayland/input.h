#pragma once

// Linux (Wayland): the input device through the wlroots virtual pointer, with keys through the
// agent's one virtual keyboard.

#include "core/keys.h"
#include "core/result.h"
#include "platform/input_device.h"

namespace tovarek::platform::wayland {

// Null when the compositor offers no virtual pointer.
InputDevicePtr open_input();

// Whether the agent's virtual keyboard is up and its compositor connection healthy.
bool input_ready();

// The agent's one virtual keyboard, shared by every worker.
Result<void> perform_key_action(const KeyAction& action);

}  // namespace tovarek::platform::wayland
