// macOS: "Start at login" as the application registered as a login item (SMAppService, macOS 13+).
#import <Foundation/Foundation.h>
#import <ServiceManagement/ServiceManagement.h>

#include <optional>
#include <string>

#include "platform/macos/login_item_logic.h"
#include "platform/login_items.h"

namespace tovarek::platform {
namespace {

macos::ServiceError service_error(NSError* error) {
    macos::ServiceError out;
    if (error == nil) return out;
    // Service Management's errors come in SMAppServiceErrorDomain from macOS 15 on, and in
    // kSMErrorDomainFramework before. The newer domain is compared by its text: its constant
    // exists only in macOS 15's framework, and the agent also runs on 13 and 14.
    NSString* domain = error.domain;
    out.service_management = [domain isEqualToString:@"SMAppServiceErrorDomain"] ||
                             [domain isEqualToString:(NSString*)kSMErrorDomainFramework];
    out.code = static_cast<long>(error.code);
    const char* text = error.localizedDescription.UTF8String;
    if (text != nullptr) out.description = text;
    return out;
}

}  // namespace

// The login item is the application bundle itself, wherever it is.
std::optional<std::string> start_at_login_unavailable() { return std::nullopt; }

// All of these run on the main thread between frames, outside any autorelease pool of the
// toolkit's.
StartAtLoginStatus start_at_login_status() {
    if (@available(macOS 13.0, *)) {
        @autoreleasepool {
            const auto status = static_cast<macos::ServiceStatus>(SMAppService.mainAppService.status);
            return macos::start_at_login_status_for(status);
        }
    }
    return StartAtLoginStatus::off;
}

Result<void> set_start_at_login(bool enabled) {
    if (@available(macOS 13.0, *)) {
        @autoreleasepool {
            SMAppService* service = SMAppService.mainAppService;
            NSError* error = nil;
            const BOOL done = enabled ? [service registerAndReturnError:&error] : [service unregisterAndReturnError:&error];
            if (done) return {};
            return macos::login_item_change_result(enabled, service_error(error));
        }
    }
    return Error{"Start at login needs macOS 13 or later."};
}

void open_login_items_settings() {
    if (@available(macOS 13.0, *)) {
        [SMAppService openSystemSettingsLoginItems];
    }
}

}  // namespace tovarek::platform
