#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "ui/color.h"

namespace tovarek {

inline constexpr Rgb ready_color{128, 230, 160};
inline constexpr Rgb preparing_color{244, 206, 120};

// Everything one frame of the panel shows that can change while the window is open.
// Taken once at the start of the frame; nothing is drawn from the shared fields directly.
struct PanelSnapshot {
    std::string status_text;  // "Ready" or "Preparing"
    Rgb status_color;
    std::string ip_text;      // first local address, or "Unavailable"
    std::optional<std::string> first_ip;  // the same address, absent when there is none
    bool show_notice = false; // the input permission is missing
    std::vector<Notice> notices;  // what the input side wants the user to know

    bool operator==(const PanelSnapshot&) const = default;
};

// Reads server_ready and then local_ips, each under its own lock and never both at once.
PanelSnapshot take_snapshot(const SharedState& state, bool accessibility_trusted);

}  // namespace tovarek
