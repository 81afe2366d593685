// macOS "Start at login" logic in plain C++: built on every system, so that the tests run it on Linux too.
#include "platform/macos/login_item_logic.h"

namespace tovarek::platform::macos {

StartAtLoginStatus start_at_login_status_for(ServiceStatus status) {
    switch (status) {
    case ServiceStatus::enabled: return StartAtLoginStatus::on;
    // Registered, and switched off by the user or not yet allowed: it starts once allowed.
    case ServiceStatus::requires_approval: return StartAtLoginStatus::waiting_for_approval;
    case ServiceStatus::not_registered:
    case ServiceStatus::not_found: return StartAtLoginStatus::off;
    }
    return StartAtLoginStatus::off;
}

std::optional<std::string> start_at_login_unavailable_for(int major) {
    if (major >= login_item_minimum_major) return std::nullopt;
    return "Start at login needs macOS 13 or later; this Mac runs macOS " + std::to_string(major) +
           ". Add Tovarek in System Preferences > Users & Groups > Login Items instead.";
}

Result<void> login_item_change_result(bool enabling, const ServiceError& error) {
    const std::string detail = error.description.empty() ? "unknown error" : error.description;
    if (enabling) {
        if (error.service_management && error.code == error_already_registered) return {};
        if (error.service_management && error.code == error_launch_denied_by_user) {
            return Error{"macOS did not let Tovarek start at login: it is switched off in System Settings > "
                         "General > Login Items. Switch it on there."};
        }
        return Error{"Could not add Tovarek to the login items: " + detail};
    }
    if (error.service_management && error.code == error_job_not_found) return {};
    return Error{"Could not remove Tovarek from the login items: " + detail};
}

}  // namespace tovarek::platform::macos
