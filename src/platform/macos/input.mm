// macOS: pointer, scroll and button events posted through CoreGraphics.
#include "platform/platform.h"
#include "platform/click_count.h"

#import <AppKit/AppKit.h>
#include <ApplicationServices/ApplicationServices.h>
#include <pthread.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

// Compiled without ARC: nothing here creates or keeps an Objective-C object. The NSEvent class
// properties are read inside @autoreleasepool because the input worker thread has no pool of its own.

namespace tovarek::platform {

struct InputDevice {
    explicit InputDevice(ClickCounter::Clock::duration double_click_interval) : clicks(double_click_interval) {}

    // Owned: created by CGEventSourceCreate, released with CFRelease by the deleter.
    CGEventSourceRef source = nullptr;
    CGDirectDisplayID main_display = 0;
    ClickCounter clicks;              // press counts for the click-state field
    std::array<bool, 3> held{};       // pressed through this handle and not released yet, by Button
};

void InputDeviceDeleter::operator()(InputDevice* device) const {
    if (device != nullptr && device->source != nullptr) CFRelease(device->source);
    delete device;
}

namespace {

// What CoreGraphics calls each of our buttons. The button number is ignored by CoreGraphics
// except for the "other" types, but it is given for every event all the same.
struct ButtonEvents {
    CGEventType down;
    CGEventType up;
    CGMouseButton number;  // 0 left, 1 right, 2 centre
};

ButtonEvents button_events(Button button) {
    switch (button) {
    case Button::left: return {kCGEventLeftMouseDown, kCGEventLeftMouseUp, kCGMouseButtonLeft};
    case Button::right: return {kCGEventRightMouseDown, kCGEventRightMouseUp, kCGMouseButtonRight};
    case Button::middle: return {kCGEventOtherMouseDown, kCGEventOtherMouseUp, kCGMouseButtonCenter};
    }
    return {kCGEventLeftMouseDown, kCGEventLeftMouseUp, kCGMouseButtonLeft};
}

bool& held(InputDevice& device, Button button) { return device.held[static_cast<std::size_t>(button)]; }

// The pointer in the coordinates that mouse events take: the global display space, origin at the
// top left of the main display, y growing downwards. [NSEvent mouseLocation] gives screen
// coordinates in points with the origin at the bottom left of the main display (y growing
// upwards), so y is flipped with the main display's height (CGDisplayPixelsHigh), the way
// CGEventGetUnflippedLocation documents the relation of the two. Both coordinates are then cut to
// whole points.
CGPoint pointer_location(const InputDevice& device) {
    NSPoint location;
    @autoreleasepool {
        location = [NSEvent mouseLocation];
    }
    const double height = static_cast<double>(CGDisplayPixelsHigh(device.main_display));
    return CGPointMake(std::trunc(location.x), std::trunc(height - location.y));
}

// Bits of [NSEvent pressedMouseButtons]: 1 << 0 the left button, 1 << 1 the right one. The system's
// state, combining real devices and posted events, not just what this handle pressed.
NSUInteger pressed_mouse_buttons() {
    NSUInteger pressed;
    @autoreleasepool {
        pressed = [NSEvent pressedMouseButtons];
    }
    return pressed;
}

// Posts an event at the HID tap (where events of the HID system enter the window server) and
// releases it. The CGEventCreate functions return a new event owned by the caller, or null when
// it cannot be made: then nothing is posted (CFRelease must never get null).
void post(CGEventRef event) {
    if (event == nullptr) return;
    CGEventPost(kCGHIDEventTap, event);
    CFRelease(event);
}

// A mouse button event at the pointer's current location. kCGMouseEventClickState holds the press
// count: 1 a single click, 2 a double click, 3 a triple click, and so on.
void post_button(const InputDevice& device, CGEventType type, CGMouseButton number, std::int64_t count) {
    CGEventRef event = CGEventCreateMouseEvent(device.source, type, pointer_location(device), number);
    if (event == nullptr) return;
    CGEventSetIntegerValueField(event, kCGMouseEventClickState, count);
    post(event);
}

// -n, except that the one value whose negation does not fit becomes the largest value.
std::int32_t negated(std::int32_t n) {
    return n == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max() : -n;
}

}  // namespace

InputDevicePtr open_input_device() {
    // The user's double-click setting, in seconds.
    NSTimeInterval interval;
    @autoreleasepool {
        interval = [NSEvent doubleClickInterval];
    }
    InputDevicePtr device(new InputDevice(
        std::chrono::duration_cast<ClickCounter::Clock::duration>(std::chrono::duration<double>(interval))));
    // State id 0, the combined state of every source posting in this login session: the table
    // Apple advises for a program that posts events from within a login session. Null when no
    // source can be made; the caller then reports "Failed creating event source".
    device->source = CGEventSourceCreate(kCGEventSourceStateCombinedSessionState);
    if (device->source == nullptr) return nullptr;
    // The main display holds the origin (0, 0) of the global display space.
    device->main_display = CGMainDisplayID();
    return device;
}

void move_pointer_by(InputDevice& device, std::int32_t dx, std::int32_t dy) {
    const CGPoint from = pointer_location(device);
    const NSUInteger pressed = pressed_mouse_buttons();
    // A held button makes the motion a drag, so that applications see the button down.
    CGEventType type = kCGEventMouseMoved;
    CGMouseButton number = kCGMouseButtonLeft;
    if ((pressed & (NSUInteger{1} << 0)) != 0) {
        type = kCGEventLeftMouseDragged;
    } else if ((pressed & (NSUInteger{1} << 1)) != 0) {
        type = kCGEventRightMouseDragged;
        number = kCGMouseButtonRight;
    }
    // Global display coordinates: positive dx moves right, positive dy moves down.
    const CGPoint to = CGPointMake(from.x + dx, from.y + dy);
    CGEventRef event = CGEventCreateMouseEvent(device.source, type, to, number);
    if (event == nullptr) return;
    // The motion since the last mouse movement event, in points, for applications that read deltas.
    CGEventSetIntegerValueField(event, kCGMouseEventDeltaX, dx);
    CGEventSetIntegerValueField(event, kCGMouseEventDeltaY, dy);
    post(event);
}

// Every event is posted as it is made.
void flush_input(InputDevice&) {}

void prepare_input_thread() {
    // What the system gives threads that respond to the user: woken promptly, run on the fast cores.
    pthread_set_qos_class_self_np(QOS_CLASS_USER_INTERACTIVE, 0);
}

// Line units (kCGScrollEventUnitLine), not pixels. Wheel 1 is the vertical wheel, wheel 2 the
// horizontal one; a wheel count of 2 is needed to give wheel 2 at all.
void scroll_lines_vertical(InputDevice& device, std::int32_t n) {
    post(CGEventCreateScrollWheelEvent2(device.source, kCGScrollEventUnitLine, 1, negated(n), 0, 0));
}

void scroll_lines_horizontal(InputDevice& device, std::int32_t n) {
    post(CGEventCreateScrollWheelEvent2(device.source, kCGScrollEventUnitLine, 2, 0, negated(n), 0));
}

void press_button(InputDevice& device, Button button) {
    const std::int64_t count = device.clicks.press(button, ClickCounter::Clock::now());
    held(device, button) = true;
    const auto events = button_events(button);
    post_button(device, events.down, events.number, count);
}

// The release carries the count of the button's last press.
void release_button(InputDevice& device, Button button) {
    held(device, button) = false;
    const auto events = button_events(button);
    post_button(device, events.up, events.number, device.clicks.last_count(button));
}

void click_button(InputDevice& device, Button button) {
    press_button(device, button);
    release_button(device, button);
}

void release_held_buttons(InputDevice& device) {
    for (const Button button : {Button::left, Button::middle, Button::right}) {
        if (held(device, button)) release_button(device, button);
    }
}

}  // namespace tovarek::platform
