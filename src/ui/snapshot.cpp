#include "ui/snapshot.h"

namespace tovarek {

PanelSnapshot take_snapshot(const SharedState& state, bool accessibility_trusted) {
    const bool ready = state.server_ready->get();
    const std::vector<std::string> ips = state.local_ips->get();
    return PanelSnapshot{
        .status_text = ready ? "Ready" : "Preparing",
        .status_color = ready ? ready_color : preparing_color,
        .ip_text = ips.empty() ? "Unavailable" : ips.front(),
        .first_ip = ips.empty() ? std::nullopt : std::optional<std::string>(ips.front()),
        .show_notice = !accessibility_trusted,
        .notices = state.notices->current(),
    };
}

}  // namespace tovarek
