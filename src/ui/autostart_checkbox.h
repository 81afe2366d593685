#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/login_items.h"
#include "ui/widgets.h"

namespace tovarek {

// The "Start at login" setting as the window shows it.
struct StartAtLogin {
    platform::StartAtLoginStatus status = platform::StartAtLoginStatus::off;  // as the system last answered
    std::string error;  // why the last change failed; empty once a change succeeds
    std::optional<std::string> unavailable;  // why it cannot be turned on, asked when the window opens
};

// What the checkbox shows for a setting: ticked for a login item that is registered, also one
// still waiting for the user's approval; below it the line to read (the failure of the last
// change comes first), and whether the button that opens the system's Login Items settings is
// offered.
struct StartAtLoginView {
    bool checked = false;
    std::string note;
    bool settings_button = false;

    bool operator==(const StartAtLoginView&) const = default;
};

inline constexpr std::string_view waiting_for_approval_text =
    "Waiting for your approval in System Settings > General > Login Items";

StartAtLoginView start_at_login_view(const StartAtLogin& setting);

// The system's answer, read when the window opens.
StartAtLogin read_start_at_login();

// Asks the system to start the agent at login or not, then reads the state back, so that the
// checkbox never shows a change that did not happen. A failure is kept for the window and
// written to standard error.
void change_start_at_login(StartAtLogin& setting, bool enabled);

// The checkbox "Start at login", outlined so that it shows when unticked, with the reason of a
// failed change or the approval still missing below it. Where it cannot be turned on, it is
// greyed out and says why (it can still be turned off).
void start_at_login_checkbox(const DrawContext& ui, StartAtLogin& setting);

}  // namespace tovarek
