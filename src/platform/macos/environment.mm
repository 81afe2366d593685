// macOS: process environment, the dark appearance, and the AppKit and keyboard layout settings read on
// the main thread for the input workers.
#include <string>

#include "platform/environment.h"
#include "platform/macos/keyboard_layout.h"
#include "platform/macos/start_settings.h"

#import <AppKit/AppKit.h>
#include <CoreGraphics/CoreGraphics.h>

#include <cstddef>
#include <cstdint>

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
        macos::watch_keyboard_layout();
        // The panel is drawn dark in either system appearance; its title bar and the system's
        // own sheets match it instead of turning light in Light Mode.
        [NSApplication sharedApplication].appearance = [NSAppearance appearanceNamed:NSAppearanceNameDarkAqua];
    }
}

std::string screenshot_folder(const std::string& home) { return home + "/Desktop"; }

std::size_t screenshot_file_count() {
    std::uint32_t count = 0;
    if (CGGetActiveDisplayList(0, nullptr, &count) != kCGErrorSuccess || count == 0) return 1;
    return count;
}

}  // namespace tovarek::platform
