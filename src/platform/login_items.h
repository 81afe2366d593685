#pragma once

// Starting the agent when the user logs in: Linux an XDG autostart entry, macOS the application
// registered as a login item.

#include <optional>
#include <string>

#include "core/result.h"

namespace tovarek::platform {

enum class StartAtLoginStatus {
    off,
    on,
    // Registered, but it starts only once the user allows it in the system's settings (macOS:
    // System Settings > General > Login Items).
    waiting_for_approval,
};

// Whether the agent starts when the user logs in. Asked of the system on every call.
StartAtLoginStatus start_at_login_status();

// Shows the user where login items are allowed (macOS: System Settings > General > Login
// Items). Nothing on Linux, where no approval is asked.
void open_login_items_settings();

// Why starting at login cannot be turned on, in words fit for the window (Linux: no installed
// copy of the agent for the login to start), or nothing when it can.
std::optional<std::string> start_at_login_unavailable();

// Turns starting at login on or off. The error says, in words fit for the window, what could
// not be written.
Result<void> set_start_at_login(bool enabled);

}  // namespace tovarek::platform
