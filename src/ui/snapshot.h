#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "ui/color.h"

namespace tovarek {

inline constexpr Rgb ready_color{128, 230, 160};
inline constexpr Rgb preparing_color{244, 206, 120};
// Listening, but with no address a phone could reach.
inline constexpr Rgb no_network_color{255, 180, 172};

// Everything one frame of the panel shows that can change while the window is open.
// Taken once at the start of the frame; nothing is drawn from the shared fields directly.
struct PanelSnapshot {
    std::string status_text;  // "Preparing", "No network connection", "Ready" or "Not listening"
    Rgb status_color;
    std::string ip_text;      // the shown local address, or "Unavailable"
    std::optional<std::string> first_ip;  // the same address, absent when there is none
    bool listening = false;   // the port is ours and phones can connect
    std::optional<std::string> listen_problem;  // why phones cannot connect: the port is taken
    bool show_notice = false; // the input permission is missing
    std::vector<Notice> notices;  // what the input side wants the user to know

    bool operator==(const PanelSnapshot&) const = default;
};

// What "Refresh IP" found, shown beside the button so that a click visibly did something:
// "Checked at HH:MM:SS: <first address>", or "...: no network address".
std::string refresh_report(const std::vector<std::string>& ips, const std::tm& local_time);

// Reads server_ready and then local_ips, each under its own lock and never both at once.
// shown: the address the window chose to show; the list's first when it is absent or no longer listed.
PanelSnapshot take_snapshot(const SharedState& state, bool accessibility_trusted,
                            const std::optional<std::string>& shown = std::nullopt);

}  // namespace tovarek
