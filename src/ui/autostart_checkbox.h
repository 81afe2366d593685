#pragma once

#include <optional>
#include <string>

#include "ui/widgets.h"

namespace tovarek {

// The "Start at login" setting as the window shows it.
struct StartAtLogin {
    bool enabled = false;  // as the system last answered
    std::string error;     // why the last change failed; empty once a change succeeds
    std::optional<std::string> unavailable;  // why it cannot be turned on, asked when the window opens
};

// The system's answer, read when the window opens.
StartAtLogin read_start_at_login();

// Asks the system to start the agent at login or not, then reads the state back, so that the
// checkbox never shows a change that did not happen. A failure is kept for the window and
// written to standard error.
void change_start_at_login(StartAtLogin& setting, bool enabled);

// The checkbox "Start at login", outlined so that it shows when unticked, with the reason of a
// failed change below it. Where it cannot be turned on, it is greyed out and says why (it can
// still be turned off).
void start_at_login_checkbox(const DrawContext& ui, StartAtLogin& setting);

}  // namespace tovarek
