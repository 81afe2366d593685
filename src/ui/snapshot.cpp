#include "ui/snapshot.h"

#include <array>

namespace tovarek {

std::string refresh_report(const std::vector<std::string>& ips, const std::tm& local_time) {
    std::array<char, 16> clock{};
    std::strftime(clock.data(), clock.size(), "%H:%M:%S", &local_time);
    return std::string("Checked at ") + clock.data() + ": " + (ips.empty() ? "no network address" : ips.front());
}

PanelSnapshot take_snapshot(const SharedState& state, bool accessibility_trusted) {
    const bool ready = state.server_ready->get();
    const std::vector<std::string> ips = state.local_ips->get();
    // Listening without an address is no readiness a phone could use.
    const bool reachable = ready && !ips.empty();
    return PanelSnapshot{
        .status_text = !ready ? "Preparing" : reachable ? "Ready" : "No network connection",
        .status_color = !ready ? preparing_color : reachable ? ready_color : no_network_color,
        // An empty list may also be a lookup that failed: "Unavailable" is true either way.
        .ip_text = ips.empty() ? "Unavailable" : ips.front(),
        .first_ip = ips.empty() ? std::nullopt : std::optional<std::string>(ips.front()),
        .show_notice = !accessibility_trusted,
        .notices = state.notices->current(),
    };
}

}  // namespace tovarek
