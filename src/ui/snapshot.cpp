#include "ui/snapshot.h"

#include <algorithm>
#include <array>

namespace tovarek {

std::string refresh_report(const std::vector<std::string>& ips, const std::tm& local_time) {
    std::array<char, 16> clock{};
    std::strftime(clock.data(), clock.size(), "%H:%M:%S", &local_time);
    return std::string("Checked at ") + clock.data() + ": " + (ips.empty() ? "no network address" : ips.front());
}

PanelSnapshot take_snapshot(const SharedState& state, bool accessibility_trusted,
                            const std::optional<std::string>& shown) {
    const bool ready = state.server_ready->get();
    const std::vector<std::string> ips = state.local_ips->get();
    const bool listed = shown && std::find(ips.begin(), ips.end(), *shown) != ips.end();
    const std::optional<std::string> ip =
        listed ? shown : ips.empty() ? std::nullopt : std::optional<std::string>(ips.front());
    // Listening without an address is no readiness a phone could use.
    const bool reachable = ready && !ips.empty();
    std::optional<std::string> problem = state.listen_problem->get();
    const char* status = problem ? "Not listening" : !ready ? "Preparing" : reachable ? "Ready" : "No network connection";
    const Rgb color = problem || (ready && !reachable) ? no_network_color : ready ? ready_color : preparing_color;
    return PanelSnapshot{
        .status_text = status,
        .status_color = color,
        // An empty list may also be a lookup that failed: "Unavailable" is true either way.
        .ip_text = ip.value_or("Unavailable"),
        .first_ip = ip,
        .listening = ready && !problem,
        .listen_problem = std::move(problem),
        .show_notice = !accessibility_trusted,
        .notices = state.notices->current(),
    };
}

}  // namespace tovarek
