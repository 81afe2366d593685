#pragma once

// Posting input: one device per phone's input worker, used by that worker's thread alone. Each
// system implements InputDevice once per way of posting (macOS: CoreGraphics; Linux: XTest, the
// wlroots virtual devices, a remote-desktop session); the input route (input_route.h) makes them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/keys.h"
#include "core/result.h"

namespace tovarek {
// The phone's system actions (protocol/protocol.h), declared here alone: that header's names
// (ClientMessage) collide with X11's macros in the sources that include both.
enum class SystemAction;
}  // namespace tovarek

namespace tovarek::platform {

enum class Button { left, middle, right };

enum class ScrollAxis { vertical, horizontal };

// The keyboard's volume, brightness and media keys.
enum class MediaKey { sound_up, sound_down, brightness_up, brightness_down, play, next, previous };

class InputDevice {
public:
    InputDevice() = default;
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;
    // Closes the device. Buttons still down are the worker's to release first.
    virtual ~InputDevice() = default;

    // Moves the pointer by whole points relative to where it is now: positive dx moves right,
    // positive dy moves down. A held button turns the motion into a drag. The motion may wait in
    // a buffer until flush(); every other call sends at once, buffered motion first.
    virtual void move_by(std::int32_t dx, std::int32_t dy) = 0;

    // Sends the motion that move_by left buffered. The worker calls it before it waits for more
    // messages and before anything that posts some other way (helper programs).
    virtual void flush() = 0;

    // Scrolls by n lines (wheel steps): positive n scrolls down (vertical) or right (horizontal),
    // as the wheel turned towards the user.
    virtual void scroll(ScrollAxis axis, std::int32_t n) = 0;

    // Button presses at the current pointer location. Where the system carries click counts,
    // each press counts one more than the previous press of that button when it came within the
    // system's double-click interval, else 1.
    virtual void press(Button button) = 0;
    virtual void release(Button button) = 0;
    virtual void click(Button button) = 0;

    // Presses and releases a media key as the keyboard's own key does, so that the system's
    // volume, brightness and media handling see it. False where the system has no such route
    // (X11): the caller then performs the action another way.
    virtual bool post_media_key(MediaKey key) = 0;

    // Performs a phone's system action the system's own way, where it has one that the shared
    // handling (key-code scripts, the screenshot and the mute toggle) cannot express: Windows'
    // Task View is Win+Tab, its mute the keyboard's mute key. True when the device took the
    // action (whether or not it succeeded); false leaves it to the shared handling.
    virtual bool perform_system_action(SystemAction action) {
        (void)action;
        return false;
    }

    // Writes a picture of the whole desktop as a PNG into path, a file made empty for it, where the
    // system has a call for it (Windows' GDI). False leaves the screenshot to the helper program
    // (screencapture) that the shared handling runs.
    virtual bool capture_screen(const std::string& path) {
        (void)path;
        return false;
    }
    // Keys, posted by the agent itself; no process is started. Each presses the modifiers in
    // order, then its keys, and releases the modifiers in reverse; a key still down is released
    // on every way out. An error says why nothing, or not everything, was sent.
    //
    // One press and release of a key.
    virtual Result<void> post_key(MacKeyCode key, const Modifiers& modifiers) = 0;
    // Types text (UTF-8, any script: characters the keyboard layout lacks too) as it stands; a
    // line break types Return and a tab Tab. With modifiers, a single character is that key's
    // shortcut.
    virtual Result<void> type_text(std::string_view text, const Modifiers& modifiers) = 0;
    // count taps of the backspace key, stopping at the first that fails.
    virtual Result<void> delete_backward(std::uint64_t count) = 0;

    // Holds exactly these modifier keys down from now on, for the buttons that follow (a
    // Control-click): presses those not held yet, in order (macOS: in its key strokes' order), and
    // releases those no longer wanted, in reverse order of pressing; an empty list releases every
    // one. Modifiers the system has no key for (fn on Linux) are left out. Keys and text posted
    // meanwhile go without them. On an error nothing more is held than before. The worker
    // releases them before the device closes. Where a system cannot hold them, an error.
    virtual Result<void> hold_modifiers(const Modifiers& modifiers) {
        if (modifiers.empty()) return {};
        return Error{"modifier keys cannot be held around a click on this system"};
    }
};

using InputDevicePtr = std::unique_ptr<InputDevice>;

// Called by each input worker on its own thread before it first waits for messages: asks the
// system to run the thread promptly when a message wakes it, also while other programs keep the
// processors busy. Best effort; nothing changes where the system has no such hint.
void prepare_input_thread();

enum class Zoom { in, out };

// The keys of one zoom step: option-command = or - on macOS, Control with plus or minus on Linux,
// where applications zoom with those.
KeyAction zoom_shortcut(Zoom zoom);

}  // namespace tovarek::platform
