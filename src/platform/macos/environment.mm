// macOS: process environment, and AppKit settings read on the main thread for the input workers.
#include <string>

#include "platform/environment.h"
#include "platform/macos/start_settings.h"

#import <AppKit/AppKit.h>

// An NSThread that ends at once: detaching it tells Cocoa that the process runs several threads,
// which it must know before the input workers (plain POSIX threads) make their NSEvents.
@interface TovarekThreadMarker : NSObject
+ (void)finish:(id)unused;
@end

@implementation TovarekThreadMarker
+ (void)finish:(id)unused {
    (void)unused;
}
@end

namespace tovarek::platform {

// osascript (the volume scripts), screencapture, ifconfig and open are the system's own, in /usr/bin, /usr/sbin and
// /sbin, which are on the search path even of an application started from the Finder.
void prepare_environment() {
    @autoreleasepool {
        if (![NSThread isMultiThreaded]) {
            [NSThread detachNewThreadSelector:@selector(finish:) toTarget:[TovarekThreadMarker class] withObject:nil];
        }
        macos::remember_double_click_interval([NSEvent doubleClickInterval]);
    }
}

std::string screenshot_folder(const std::string& home) { return home + "/Desktop"; }

}  // namespace tovarek::platform
