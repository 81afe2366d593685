#pragma once

#include <chrono>
#include <optional>

#include "ui/widgets.h"

namespace tovarek {

// What the system currently allows the agent.
struct Permissions {
    bool input = true;           // posting pointer and key input (macOS Accessibility)
    bool screen_capture = true;  // screenshots of other windows (macOS Screen Recording)
};

// When to ask the system again: at the first frame, whenever the window gains focus (as it does
// when the user comes back from System Settings), and once a second otherwise, so that a
// permission switched on or off shows without a restart.
struct PermissionWatch {
    using Clock = std::chrono::steady_clock;
    static constexpr auto interval = std::chrono::seconds(1);

    Permissions last;
    std::optional<Clock::time_point> asked_at;
    bool focused = false;

    // Notes the window's focus and says whether to ask now; asking is then recorded by the caller
    // through asked().
    bool due(Clock::time_point now, bool window_focused);
    void asked(Clock::time_point now, Permissions answers);
};

// The permissions for this frame, asking the system when the watch says so. Window thread only.
const Permissions& current_permissions(PermissionWatch& watch);

// The notices shown while a permission is missing: what it is needed for, and a button that
// shows where to grant it.
void permission_notice(const DrawContext& ui, const Permissions& permissions);

}  // namespace tovarek
