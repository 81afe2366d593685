#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/notices.h"
#include "platform/input_route.h"

#include "ui/permission_texts.h"
#include "ui/widgets.h"

namespace tovarek {

// What the system currently allows the agent.
struct Permissions {
    bool input = true;           // posting pointer and key input (macOS Accessibility)
    bool screen_capture = true;  // screenshots of other windows (macOS Screen Recording)
    // A Wayland desktop without the virtual pointer and keyboard: input reaches only X11
    // applications, which no permission changes.
    bool x11_applications_only = false;
    // Where input goes when it is not the system's plain way, and what the user should know about
    // it (the portal's dialog waiting, characters the layout cannot type), a line each.
    std::vector<std::string> route_status{};
    // Each permission allowed to an earlier build of the agent (macOS ties it to the signature).
    bool input_other_build = false;
    bool screen_capture_other_build = false;

    bool operator==(const Permissions&) const = default;
};

// Which notice each permission gets.
struct PermissionNotices {
    PermissionNotice input = PermissionNotice::none;
    PermissionNotice screen_capture = PermissionNotice::none;

    bool operator==(const PermissionNotices&) const = default;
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
    // Whether the system said yes to each permission at some time in this run.
    bool input_allowed_earlier = false;
    bool screen_capture_allowed_earlier = false;

    // Notes the window's focus and says whether to ask now; asking is then recorded by the caller
    // through asked().
    bool due(Clock::time_point now, bool window_focused);
    void asked(Clock::time_point now, Permissions answers);

    // The notices for the last answers (the input one only where input reaches every application).
    PermissionNotices notices() const;
};

// Asks the system about the permissions when the watch says so, and true when it did. At the
// first question, a missing input permission is asked for (macOS shows its own prompt). Window
// thread only.
bool ask_permissions_when_due(PermissionWatch& watch, platform::InputRoute& input);

// The notices shown while a permission is missing: what it is needed for, and a button that
// shows where to grant it. On a desktop whose input reaches only X11 applications, that notice
// (what works, and what the user can do about the rest) stands in for the input one.
void permission_notice(const DrawContext& ui, const Permissions& permissions, const PermissionNotices& notices);

// The notices the input side raised (core/notices.h), each as a line of its own.
void input_notices(const DrawContext& ui, const std::vector<Notice>& notices);

}  // namespace tovarek
