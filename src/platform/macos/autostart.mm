// macOS: "Start at login" as the application registered as a login item (SMAppService, macOS 13+).
#import <Foundation/Foundation.h>
#import <ServiceManagement/ServiceManagement.h>

#include <optional>
#include <string>

#include "platform/platform.h"

namespace tovarek::platform {
namespace {

std::string describe(NSError* error) {
    if (error == nil) return "unknown error";
    const char* text = error.localizedDescription.UTF8String;
    return text != nullptr ? text : "unknown error";
}

}  // namespace

// The login item is the application bundle itself, wherever it is.
std::optional<std::string> start_at_login_unavailable() { return std::nullopt; }

// Both run on the main thread between frames, outside any autorelease pool of the toolkit's.
bool start_at_login_enabled() {
    if (@available(macOS 13.0, *)) {
        @autoreleasepool {
            return SMAppService.mainAppService.status == SMAppServiceStatusEnabled;
        }
    }
    return false;
}

Result<void> set_start_at_login(bool enabled) {
    if (@available(macOS 13.0, *)) {
        @autoreleasepool {
            SMAppService* service = SMAppService.mainAppService;
            NSError* error = nil;
            if (enabled) {
                if (![service registerAndReturnError:&error]) {
                    return Error{"Could not add Tovarek to the login items: " + describe(error)};
                }
                // Registered, but switched off by the user in System Settings before: it will not
                // start until allowed there again.
                if (service.status == SMAppServiceStatusRequiresApproval) {
                    return Error{"Allow Tovarek in System Settings > General > Login Items to start it at login."};
                }
                return {};
            }
            if (![service unregisterAndReturnError:&error]) {
                // Not registered is what was asked for.
                if (error.code == kSMErrorJobNotFound) return {};
                return Error{"Could not remove Tovarek from the login items: " + describe(error)};
            }
            return {};
        }
    }
    return Error{"Start at login needs macOS 13 or later."};
}

}  // namespace tovarek::platform
