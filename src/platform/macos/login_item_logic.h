#pragma once

// macOS: what the login item's states and errors (SMAppService) mean for "Start at login", as
// plain functions without Apple headers, so that the unit tests run them on every system.
// autostart.mm asks the system, hands the answers to these and returns what they say.

#include <string>

#include "core/result.h"
#include "platform/login_items.h"

namespace tovarek::platform::macos {

// SMAppServiceStatus, with Apple's raw values.
enum class ServiceStatus : long { not_registered = 0, enabled = 1, requires_approval = 2, not_found = 3 };

// Apple's kSMError* codes that change what a failed call means.
inline constexpr long error_job_not_found = 6;            // kSMErrorJobNotFound
inline constexpr long error_launch_denied_by_user = 11;   // kSMErrorLaunchDeniedByUser
inline constexpr long error_already_registered = 12;      // kSMErrorAlreadyRegistered

// A failed register or unregister call, as its NSError reports it.
struct ServiceError {
    // The error is one of Service Management's own (SMAppServiceErrorDomain, or
    // kSMErrorDomainFramework before macOS 15): only then are the codes above what they say.
    bool service_management = false;
    long code = 0;
    std::string description;  // localizedDescription, for anything not handled by its code
};

StartAtLoginStatus start_at_login_status_for(ServiceStatus status);

// What the user is told after register (enabling) or unregister failed with error: registering
// what is registered already, and removing what is not there, did what was asked.
Result<void> login_item_change_result(bool enabling, const ServiceError& error);

}  // namespace tovarek::platform::macos
