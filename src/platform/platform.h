#pragma once

// The one place where macOS and Linux differ. Each system implements these
// functions in its own source (x11/, macos/); tests link a recording fake.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "protocol/script_vocabulary.h"

namespace tovarek::platform {

enum class Button { left, middle, right };

// A handle for posting pointer, scroll and button events. Opaque: each system defines it.
struct InputDevice;

struct InputDeviceDeleter {
    void operator()(InputDevice* device) const;
};
using InputDevicePtr = std::unique_ptr<InputDevice, InputDeviceDeleter>;

// Opens the system's event source. Returns null when none can be made
// (no display, no XTEST, no CoreGraphics event source).
InputDevicePtr open_input_device();

// Moves the pointer by whole points relative to where it is now: positive dx
// moves right, positive dy moves down. A held button turns the motion into a drag.
// The motion may wait in the handle's buffer until flush_input (X11 and Wayland send a batch of
// motions in one write); every other call below sends at once, buffered motion first.
void move_pointer_by(InputDevice& device, std::int32_t dx, std::int32_t dy);

// Called by each input worker on its own thread before it first waits for messages: asks
// the system to run the thread promptly when a message wakes it, also while other programs
// keep the processors busy. Best effort; nothing changes where the system has no such hint.
void prepare_input_thread();

// Sends the motion that move_pointer_by left buffered. The worker calls it before it
// waits for more messages and before anything that posts some other way (helper programs).
void flush_input(InputDevice& device);

// Scrolls by n lines. Vertical: positive n scrolls as the wheel turned towards the
// user on macOS (posted first wheel -n). Horizontal: posted second wheel -n.
void scroll_lines_vertical(InputDevice& device, std::int32_t n);
void scroll_lines_horizontal(InputDevice& device, std::int32_t n);

// Button presses at the current pointer location. Each press carries a click count:
// one more than the previous press of that button when it came within the system's
// double-click interval, else 1.
void press_button(InputDevice& device, Button button);
void release_button(InputDevice& device, Button button);
void click_button(InputDevice& device, Button button);

// Releases every button this handle pressed and has not released.
void release_held_buttons(InputDevice& device);

// The keyboard's volume, brightness and media keys.
enum class MediaKey { sound_up, sound_down, brightness_up, brightness_down, play, next, previous };

// Presses and releases a media key as the keyboard's own key does, so that the system's volume,
// brightness and media handling see it. False where the system has no such route (X11): the
// caller then performs the action another way.
bool post_media_key(InputDevice& device, MediaKey key);

// Whether the system lets this process post input (macOS Accessibility; on X11,
// a display with the XTEST extension). Asked from the window's thread only.
bool accessibility_trusted();

// True where the desktop lets the agent's input reach only some applications: a Wayland
// session whose compositor offers no virtual pointer and keyboard, where the input goes
// through X11 and reaches only the applications running under Xwayland. The window says so.
bool input_reaches_only_x11_applications();

// What the window says about the way input goes where it is not the system's plain one, a line
// each: the route ("Input: GNOME remote desktop"), whether a dialog waits for the user's answer,
// the characters the desktop's keyboard layout cannot type. Empty elsewhere. Never waits.
std::vector<std::string> input_route_status();

// Performs a key action inside the agent, where the system's keys are posted by the agent
// itself (a Wayland virtual keyboard that must outlive any one script). Nothing where key
// actions go through the osascript program as scripts (macOS, X11); otherwise whether the keys
// were sent, or why not. Safe to call from any thread.
std::optional<Result<void>> perform_key_action(const KeyAction& action);

// Shows the user where the permission is granted. Returns once the helper exited.
void open_accessibility_settings();

// Whether screenshots the agent takes show other applications' windows (macOS Screen Recording;
// without it a capture holds only the wallpaper). Always true on X11.
bool screen_capture_allowed();

// Shows the user where screen capture is granted. Returns once the helper exited.
void open_screen_recording_settings();

// Makes the agent's own helper programs findable (Linux: appends libexec/tovarek
// beside the binary to the end of PATH) and reads what the input workers need from the
// main thread (macOS: the double-click interval). Called once at start on the main
// thread, before any other thread.
void prepare_environment();

// Whether the agent starts when the user logs in (Linux: an XDG autostart entry; macOS: the
// application registered as a login item). Asked of the system on every call.
bool start_at_login_enabled();

// Turns starting at login on or off. The error says, in words fit for the window, what could
// not be written.
Result<void> set_start_at_login(bool enabled);

// The lock that makes this process the user's one running agent, held until it is released
// (at the latest when the process ends).
struct InstanceLock;

struct InstanceLockDeleter {
    void operator()(InstanceLock* lock) const;
};
using InstanceLockPtr = std::unique_ptr<InstanceLock, InstanceLockDeleter>;

// Takes the user's single-instance lock. Null when another agent of this user holds it; an
// error when no lock could be made at all (the caller may then go on without one).
Result<InstanceLockPtr> lock_single_instance();

}  // namespace tovarek::platform
