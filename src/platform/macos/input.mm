// macOS: pointer, scroll, button, key and media key events posted through CoreGraphics.
#include "platform/input_device.h"
#include "platform/macos/input.h"
#include "platform/click_count.h"
#include "platform/macos/event_logic.h"
#include "platform/macos/keyboard_layout.h"
#include "platform/macos/start_settings.h"

#import <AppKit/AppKit.h>
#include <ApplicationServices/ApplicationServices.h>
#include <IOKit/hidsystem/IOLLEvent.h>
#include <IOKit/hidsystem/ev_keymap.h>
#include <Carbon/Carbon.h>  // the kVK_ virtual key codes (HIToolbox/Events.h)
#include <pthread.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

// The input workers call these functions on their own threads. They read the pointer and the
// displays through CoreGraphics only; AppKit is used for one thing, making the NSEvent that
// carries a media key, which is an immutable object built and dropped on the calling thread.
// Compiled without ARC: the only Objective-C object, that NSEvent, is autoreleased and lives in
// the @autoreleasepool around it.

namespace tovarek::platform {

// The key-state and subtype values that event_logic.h writes out for tests on other systems.
static_assert(macos::media_key_subtype == NX_SUBTYPE_AUX_CONTROL_BUTTONS);
static_assert(macos::key_down_state == NX_KEYDOWN && macos::key_up_state == NX_KEYUP);
// The flags and key codes that event_logic.h writes out for tests on other systems.
static_assert(macos::flag_shift == kCGEventFlagMaskShift && macos::flag_control == kCGEventFlagMaskControl &&
              macos::flag_option == kCGEventFlagMaskAlternate && macos::flag_command == kCGEventFlagMaskCommand &&
              macos::flag_fn == kCGEventFlagMaskSecondaryFn);
static_assert(macos::modifier_key_codes == std::array<std::uint16_t, 5>{kVK_Command, kVK_Control, kVK_Option, kVK_Shift,
                                                                         kVK_Function});
static_assert(macos::return_key_code == kVK_Return && macos::tab_key_code == kVK_Tab &&
              macos::backspace_key_code == kVK_Delete && macos::carrier_key_code == kVK_ANSI_A);
static_assert(static_cast<int>(MacKeyCode::equal) == kVK_ANSI_Equal && static_cast<int>(MacKeyCode::minus) == kVK_ANSI_Minus &&
              static_cast<int>(MacKeyCode::space) == kVK_Space && static_cast<int>(MacKeyCode::escape) == kVK_Escape &&
              static_cast<int>(MacKeyCode::fn) == kVK_Function && static_cast<int>(MacKeyCode::up) == kVK_UpArrow &&
              static_cast<int>(MacKeyCode::down) == kVK_DownArrow && static_cast<int>(MacKeyCode::left) == kVK_LeftArrow &&
              static_cast<int>(MacKeyCode::right) == kVK_RightArrow && static_cast<int>(MacKeyCode::volume_up) == kVK_VolumeUp &&
              static_cast<int>(MacKeyCode::volume_down) == kVK_VolumeDown && static_cast<int>(MacKeyCode::media_play_pause) == kVK_F8 &&
              static_cast<int>(MacKeyCode::media_next) == kVK_F9 && static_cast<int>(MacKeyCode::media_previous) == kVK_F7);
constexpr std::array<int, macos::ansi_keys.size()> sdk_ansi_keys{
    kVK_ANSI_A, kVK_ANSI_S, kVK_ANSI_D, kVK_ANSI_F, kVK_ANSI_H, kVK_ANSI_G,
    kVK_ANSI_Z, kVK_ANSI_X, kVK_ANSI_C, kVK_ANSI_V, kVK_ANSI_B, kVK_ANSI_Q,
    kVK_ANSI_W, kVK_ANSI_E, kVK_ANSI_R, kVK_ANSI_Y, kVK_ANSI_T, kVK_ANSI_1,
    kVK_ANSI_2, kVK_ANSI_3, kVK_ANSI_4, kVK_ANSI_6, kVK_ANSI_5, kVK_ANSI_Equal,
    kVK_ANSI_9, kVK_ANSI_7, kVK_ANSI_Minus, kVK_ANSI_8, kVK_ANSI_0, kVK_ANSI_RightBracket,
    kVK_ANSI_O, kVK_ANSI_U, kVK_ANSI_LeftBracket, kVK_ANSI_I, kVK_ANSI_P, kVK_ANSI_L,
    kVK_ANSI_J, kVK_ANSI_Quote, kVK_ANSI_K, kVK_ANSI_Semicolon, kVK_ANSI_Backslash, kVK_ANSI_Comma,
    kVK_ANSI_Slash, kVK_ANSI_N, kVK_ANSI_M, kVK_ANSI_Period, kVK_ANSI_Grave,
};
constexpr bool same_ansi_keys() {
    for (std::size_t i = 0; i < sdk_ansi_keys.size(); ++i) {
        if (macos::ansi_keys[i].second != sdk_ansi_keys[i]) return false;
    }
    return true;
}
static_assert(same_ansi_keys());

namespace {

// One worker's event source. Its held buttons decide whether a motion is a drag.
struct MacInput final : public InputDevice {
    explicit MacInput(ClickCounter::Clock::duration double_click_interval) : clicks(double_click_interval) {}
    ~MacInput() override {
        if (source == nullptr) return;
        // The worker lets its modifiers go first; this covers every other way out.
        (void)hold_flags(0);
        CFRelease(source);
    }

    void move_by(std::int32_t dx, std::int32_t dy) override;
    void flush() override;
    void scroll(ScrollAxis axis, std::int32_t n) override;
    void press(Button button) override;
    void release(Button button) override;
    void click(Button button) override;
    bool post_media_key(MediaKey key) override;
    Result<void> post_key(MacKeyCode key, const Modifiers& modifiers) override;
    Result<void> type_text(std::string_view text, const Modifiers& modifiers) override;
    Result<void> delete_backward(std::uint64_t count) override;
    Result<void> hold_modifiers(const Modifiers& modifiers) override;

    // Presses and releases modifier keys until exactly these flags (key_flags) are held.
    Result<void> hold_flags(std::uint64_t wanted);
    // Sends keys with the modifiers held around clicks let go, and holds them again after: a
    // stroke's events carry its own flags alone.
    template <typename Send>
    Result<void> unheld(const Send& send);

    // Owned: created by CGEventSourceCreate, released with CFRelease.
    CGEventSourceRef source = nullptr;
    ClickCounter clicks;              // press counts for the click-state field
    std::array<bool, 3> held{};       // pressed through this device and not released yet, by Button
    std::uint64_t held_flags = 0;     // modifier keys held around clicks (hold_modifiers)
};

}  // namespace

namespace macos {
namespace {

// Read on the main thread at start (prepare_environment), before any input worker exists.
std::atomic<double> double_click_seconds{0.5};

}  // namespace

void remember_double_click_interval(double seconds) {
    if (seconds > 0) double_click_seconds.store(seconds);
}

}  // namespace macos

namespace {

// What CoreGraphics calls each of our buttons. The button number is ignored by CoreGraphics
// except for the "other" types, but it is given for every event all the same.
struct ButtonEvents {
    CGEventType down;
    CGEventType up;
    CGEventType dragged;
    CGMouseButton number;  // 0 left, 1 right, 2 centre
};

ButtonEvents button_events(Button button) {
    switch (button) {
    case Button::left: return {kCGEventLeftMouseDown, kCGEventLeftMouseUp, kCGEventLeftMouseDragged, kCGMouseButtonLeft};
    case Button::right:
        return {kCGEventRightMouseDown, kCGEventRightMouseUp, kCGEventRightMouseDragged, kCGMouseButtonRight};
    case Button::middle:
        return {kCGEventOtherMouseDown, kCGEventOtherMouseUp, kCGEventOtherMouseDragged, kCGMouseButtonCenter};
    }
    return {kCGEventLeftMouseDown, kCGEventLeftMouseUp, kCGEventLeftMouseDragged, kCGMouseButtonLeft};
}

// The pointer in global display coordinates (origin at the top left of the main display, y
// down): the location of a new event, which CoreGraphics fills in with the current one.
std::optional<macos::Point> pointer_location() {
    CGEventRef event = CGEventCreate(nullptr);
    if (event == nullptr) return std::nullopt;
    const CGPoint location = CGEventGetLocation(event);
    CFRelease(event);
    return macos::Point{location.x, location.y};
}

// The bounds of the active displays, read afresh for each move so that a display plugged in,
// removed or rearranged counts at once. The main display comes first.
std::vector<macos::Rect> active_display_bounds() {
    std::array<CGDirectDisplayID, 32> ids{};
    std::uint32_t count = 0;
    if (CGGetActiveDisplayList(static_cast<std::uint32_t>(ids.size()), ids.data(), &count) != kCGErrorSuccess) return {};
    std::vector<macos::Rect> bounds;
    bounds.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const CGRect r = CGDisplayBounds(ids[i]);
        bounds.push_back({r.origin.x, r.origin.y, r.size.width, r.size.height});
    }
    return bounds;
}

// Buttons held down: pressed through this handle, or down in the session's combined state
// (another device, another program).
std::array<bool, 3> held_buttons(const MacInput& device) {
    std::array<bool, 3> result = device.held;
    for (const Button button : {Button::left, Button::middle, Button::right}) {
        const auto index = static_cast<std::size_t>(button);
        result[index] = result[index] ||
                        CGEventSourceButtonState(kCGEventSourceStateCombinedSessionState, button_events(button).number);
    }
    return result;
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
void post_button(const MacInput& device, CGEventType type, CGMouseButton number, std::int64_t count) {
    const auto at = pointer_location();
    if (!at) return;
    CGEventRef event = CGEventCreateMouseEvent(device.source, type, CGPointMake(at->x, at->y), number);
    if (event == nullptr) return;
    CGEventSetIntegerValueField(event, kCGMouseEventClickState, count);
    // A Control-click: the modifiers held around it are the click's flags.
    if (device.held_flags != 0) CGEventSetFlags(event, static_cast<CGEventFlags>(device.held_flags));
    post(event);
}

// -n, except that the one value whose negation does not fit becomes the largest value.
std::int32_t negated(std::int32_t n) {
    return n == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max() : -n;
}

CGEventType motion_event_type(macos::MotionType type) {
    switch (type) {
    case macos::MotionType::moved: return kCGEventMouseMoved;
    case macos::MotionType::left_dragged: return kCGEventLeftMouseDragged;
    case macos::MotionType::right_dragged: return kCGEventRightMouseDragged;
    case macos::MotionType::other_dragged: return kCGEventOtherMouseDragged;
    }
    return kCGEventMouseMoved;
}

}  // namespace

namespace macos {

InputDevicePtr open_event_device() {
    auto device = std::make_unique<MacInput>(std::chrono::duration_cast<ClickCounter::Clock::duration>(
        std::chrono::duration<double>(macos::double_click_seconds.load())));
    // State id 0, the combined state of every source posting in this login session: the table
    // Apple advises for a program that posts events from within a login session. Null when no
    // source can be made; the caller then reports "Failed creating event source".
    device->source = CGEventSourceCreate(kCGEventSourceStateCombinedSessionState);
    if (device->source == nullptr) return nullptr;
    // The user's own mouse and keyboard are not held back after each posted event.
    CGEventSourceSetLocalEventsSuppressionInterval(device->source, 0.0);
    return device;
}

}  // namespace macos

void MacInput::move_by(std::int32_t dx, std::int32_t dy) {
    std::array<std::int64_t, 3> counts{};
    for (const Button button : {Button::left, Button::middle, Button::right}) {
        counts[static_cast<std::size_t>(button)] = clicks.last_count(button);
    }
    const auto from = pointer_location();
    if (!from) return;
    const std::vector<macos::Rect> displays = active_display_bounds();
    const macos::Motion motion = macos::plan_motion(*from, dx, dy, displays, held_buttons(*this), counts);
    CGEventRef event = CGEventCreateMouseEvent(source, motion_event_type(motion.type),
                                               CGPointMake(motion.to.x, motion.to.y), button_events(motion.button).number);
    if (event == nullptr) return;
    // The motion since the last mouse movement event, in points, for applications that read deltas.
    CGEventSetIntegerValueField(event, kCGMouseEventDeltaX, motion.delta_x);
    CGEventSetIntegerValueField(event, kCGMouseEventDeltaY, motion.delta_y);
    // A drag carries its button's press count, so that a double-click drag selects by word.
    if (motion.type != macos::MotionType::moved) {
        CGEventSetIntegerValueField(event, kCGMouseEventClickState, motion.click_state);
    }
    if (held_flags != 0) CGEventSetFlags(event, static_cast<CGEventFlags>(held_flags));
    post(event);
}

// Every event is posted as it is made.
void MacInput::flush() {}

void prepare_input_thread() {
    // What the system gives threads that respond to the user: woken promptly, run on the fast cores.
    pthread_set_qos_class_self_np(QOS_CLASS_USER_INTERACTIVE, 0);
}

// Line units (kCGScrollEventUnitLine), not pixels. Wheel 1 is the vertical wheel, wheel 2 the
// horizontal one; a wheel count of 2 is needed to give wheel 2 at all.
void MacInput::scroll(ScrollAxis axis, std::int32_t n) {
    if (axis == ScrollAxis::vertical) {
        post(CGEventCreateScrollWheelEvent2(source, kCGScrollEventUnitLine, 1, negated(n), 0, 0));
    } else {
        post(CGEventCreateScrollWheelEvent2(source, kCGScrollEventUnitLine, 2, 0, negated(n), 0));
    }
}

void MacInput::press(Button button) {
    const std::int64_t count = clicks.press(button, ClickCounter::Clock::now());
    held[static_cast<std::size_t>(button)] = true;
    const auto events = button_events(button);
    post_button(*this, events.down, events.number, count);
}

// The release carries the count of the button's last press.
void MacInput::release(Button button) {
    held[static_cast<std::size_t>(button)] = false;
    const auto events = button_events(button);
    post_button(*this, events.up, events.number, clicks.last_count(button));
}

void MacInput::click(Button button) {
    press(button);
    release(button);
}

// The keyboard's volume, brightness and media keys reach the system as system-defined events, not
// as key events; the same event, posted at the HID tap, does what the key does. The NSEvent is
// only the way to build it: its CGEvent (owned by the autoreleased NSEvent) is what is posted.
bool MacInput::post_media_key(MediaKey key) {
    static_assert(NX_KEYTYPE_SOUND_UP == 0 && NX_KEYTYPE_SOUND_DOWN == 1 && NX_KEYTYPE_BRIGHTNESS_UP == 2 &&
                  NX_KEYTYPE_BRIGHTNESS_DOWN == 3 && NX_KEYTYPE_PLAY == 16 && NX_KEYTYPE_NEXT == 17 &&
                  NX_KEYTYPE_PREVIOUS == 18);
    // Both events are made before either is posted: a press without its release would leave the
    // key down, and a false answer must mean that nothing was posted.
    @autoreleasepool {
        std::array<CGEventRef, 2> events{};
        const auto states = macos::media_key_events(key);
        for (std::size_t i = 0; i < states.size(); ++i) {
            NSEvent* event = [NSEvent otherEventWithType:NSEventTypeSystemDefined
                                                location:NSZeroPoint
                                           modifierFlags:static_cast<NSEventModifierFlags>(states[i].modifier_flags)
                                               timestamp:0
                                            windowNumber:0
                                                 context:nil
                                                 subtype:macos::media_key_subtype
                                                   data1:states[i].data1
                                                   data2:-1];
            events[i] = event != nil ? [event CGEvent] : nullptr;
            if (events[i] == nullptr) return false;
        }
        for (CGEventRef event : events) CGEventPost(kCGHIDEventTap, event);
    }
    return true;
}

namespace {

// The events of one stroke (modifier keys, the key, the modifier keys let go), each with its
// flags and the stroke's Unicode string on the key's own events. All are made before any is
// posted, so that a failure posts nothing and never leaves a key down. CGEventCreateKeyboardEvent
// returns null when it cannot make an event; for a modifier key it makes a flags-changed event.
Result<void> post_key_events(const MacInput& device, const std::vector<macos::KeyEvent>& planned) {
    std::vector<CGEventRef> events;
    events.reserve(planned.size());
    bool made = true;
    for (const macos::KeyEvent& key : planned) {
        CGEventRef event = CGEventCreateKeyboardEvent(device.source, key.key_code, key.down);
        if (event == nullptr) {
            made = false;
            break;
        }
        // The flags replace what the source's state would give, so that only the asked
        // modifiers count, also when the user holds one down.
        CGEventSetFlags(event, static_cast<CGEventFlags>(key.flags));
        if (!key.text.empty()) {
            CGEventKeyboardSetUnicodeString(event, static_cast<UniCharCount>(key.text.size()),
                                            reinterpret_cast<const UniChar*>(key.text.data()));
        }
        events.push_back(event);
    }
    for (CGEventRef event : events) {
        if (made) CGEventPost(kCGHIDEventTap, event);
        CFRelease(event);
    }
    if (!made) return Error{"cannot make a key event"};
    return {};
}

Result<void> post_stroke(const MacInput& device, const macos::KeyStroke& stroke) {
    return post_key_events(device, macos::key_events(stroke));
}

}  // namespace

// Modifier keys as flags-changed events (CGEventCreateKeyboardEvent makes one for a modifier key);
// all are made before any is posted, so that a failure holds nothing more.
Result<void> MacInput::hold_flags(std::uint64_t wanted) {
    TRY(post_key_events(*this, macos::hold_events(held_flags, wanted)));
    held_flags = wanted;
    return {};
}

Result<void> MacInput::hold_modifiers(const Modifiers& modifiers) { return hold_flags(macos::key_flags(modifiers)); }

template <typename Send>
Result<void> MacInput::unheld(const Send& send) {
    const std::uint64_t again = held_flags;
    if (again == 0) return send();
    TRY(hold_flags(0));
    Result<void> done = send();
    Result<void> held_again = hold_flags(again);
    if (!done) return done;
    return held_again;
}

Result<void> MacInput::post_key(MacKeyCode key, const Modifiers& modifiers) {
    if (const auto media = macos::media_key_instead_of(key)) {
        if (!post_media_key(*media)) return Error{"cannot make a media key event"};
        return {};
    }
    return unheld([&] { return post_stroke(*this, {static_cast<std::uint16_t>(key), {}, macos::key_flags(modifiers)}); });
}

Result<void> MacInput::type_text(std::string_view text, const Modifiers& modifiers) {
    const auto layout = macos::current_keyboard_layout();
    const auto strokes = TRY(macos::plan_text(text, modifiers, *layout));
    return unheld([&]() -> Result<void> {
        for (const macos::KeyStroke& stroke : strokes) TRY(post_stroke(*this, stroke));
        return {};
    });
}

// In bursts with a short pause after each: thousands of taps posted at once outrun the window
// server and the application, which then drop or lag behind them.
Result<void> MacInput::delete_backward(std::uint64_t count) {
    return unheld([&]() -> Result<void> {
        for (const macos::Burst& burst : macos::plan_bursts(count)) {
            for (std::uint64_t i = 0; i < burst.taps; ++i) TRY(post_stroke(*this, {macos::backspace_key_code, {}, 0}));
            if (burst.pause_after.count() > 0) std::this_thread::sleep_for(burst.pause_after);
        }
        return {};
    });
}

KeyAction zoom_shortcut(Zoom zoom) { return macos::zoom_keys(zoom); }

}  // namespace tovarek::platform
