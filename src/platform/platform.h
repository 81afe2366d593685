#pragma once

// The one place where macOS and Linux differ. Each system implements these functions once:
// macos/, and on Linux x11/ and wayland/ behind the run-time choice in linux/; tests link a
// recording fake.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "protocol/script_vocabulary.h"

namespace tovarek::platform {

enum class Button { left, middle, right };

// A handle for posting pointer, scroll, button and key events. Opaque: each system defines it.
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
// a display with the XTEST extension). Asked afresh on every call, so that a permission switched
// off while the agent runs shows. Asked from the window's thread only.
bool accessibility_trusted();

// Asks the system to show its own request for the input permission (macOS: the Accessibility
// prompt, which also puts the agent into that list with its switch). Called by the window once
// at start while the permission is missing. Nothing where no permission is needed.
void ask_for_input_permission();

// The permissions that macOS grants per build of the agent: it ties each to the code signature
// of the build it was given to.
enum class Permission { input, screen_capture };

// Remembers that this build has the permission (macOS: in the agent's preferences), so that a
// later build can tell that it was allowed before. Window thread only; nothing on Linux.
void remember_permission_allowed(Permission permission);

// Whether the permission was allowed to another build of the agent than this one: after an
// update or a rebuild the system's list can still show the switch on while this build is not
// allowed. Window thread only; always false on Linux.
bool permission_allowed_to_other_build(Permission permission);

// True where the desktop lets the agent's input reach only some applications: a Wayland
// session whose compositor offers no virtual pointer and keyboard, where the input goes
// through X11 and reaches only the applications running under Xwayland. The window says so.
bool input_reaches_only_x11_applications();

// What the window says about the way input goes where it is not the system's plain one, a line
// each: the route ("Input: GNOME remote desktop"), whether a dialog waits for the user's answer,
// the characters the desktop's keyboard layout cannot type. Empty elsewhere. Never waits.
std::vector<std::string> input_route_status();

// Keys, posted by the agent itself on the handle's route; no process is started. Each presses
// the modifiers in order, then its keys, and releases the modifiers in reverse; a key still down
// is released on every way out. An error says why nothing, or not everything, was sent.
//
// One press and release of a key.
Result<void> post_key(InputDevice& device, MacKeyCode key, const Modifiers& modifiers);
// Types text (UTF-8, any script: characters the keyboard layout lacks too) as it stands; a line
// break types Return and a tab Tab. With modifiers, a single character is that key's shortcut.
Result<void> type_text(InputDevice& device, std::string_view text, const Modifiers& modifiers);
// count taps of the backspace key (macOS key code 51), stopping at the first that fails.
Result<void> delete_backward(InputDevice& device, std::uint64_t count);

enum class Zoom { in, out };

// The keys of one zoom step: option-command = or - on macOS, Control with plus or minus on Linux,
// where applications zoom with those.
KeyAction zoom_shortcut(Zoom zoom);

// Shows the user where the permission is granted. Returns once the helper exited.
void open_accessibility_settings();

// Whether screenshots the agent takes show other applications' windows (macOS Screen Recording;
// without it a capture holds only the wallpaper). Always true on X11.
bool screen_capture_allowed();

// Shows the user where screen capture is granted. Returns once the helper exited.
void open_screen_recording_settings();

// Called before each screenshot, from an input worker: the first time in a run while screen
// capture is not allowed, macOS asks the user for Screen Recording (which also puts the agent
// into that list). Nothing on Linux.
void ask_for_screen_capture_permission();

// Makes the agent's own helper programs findable (Linux: appends libexec/tovarek
// beside the binary to the end of PATH) and reads what the input workers need from the
// main thread (macOS: the double-click interval). Called once at start on the main
// thread, before any other thread.
void prepare_environment();

// Where screenshots go for the user whose home folder is home (an absolute path): the XDG
// pictures folder on Linux ($XDG_CONFIG_HOME/user-dirs.dirs, else ~/Pictures), the Desktop on
// macOS, as the system's own screenshots do. It may not exist yet.
std::string screenshot_folder(const std::string& home);

// Whether the agent starts when the user logs in (Linux: an XDG autostart entry; macOS: the
// application registered as a login item). Asked of the system on every call.
enum class StartAtLoginStatus {
    off,
    on,
    // Registered, but it starts only once the user allows it in the system's settings (macOS:
    // System Settings > General > Login Items).
    waiting_for_approval,
};
StartAtLoginStatus start_at_login_status();

// Shows the user where login items are allowed (macOS: System Settings > General > Login
// Items). Nothing on Linux, where no approval is asked.
void open_login_items_settings();

// Why starting at login cannot be turned on, in words fit for the window (Linux: no installed
// copy of the agent for the login to start), or nothing when it can.
std::optional<std::string> start_at_login_unavailable();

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

// Asks the agent that holds the lock to bring its window to the front, through a socket beside
// the lock that only this user can reach. False when that agent could not be reached.
bool ask_running_instance_to_show();

// On the agent that holds the lock: whether another start asked for the window since the last
// call. Never blocks.
bool take_show_requests(InstanceLock& lock);

}  // namespace tovarek::platform
