#pragma once

// The one place where macOS and Linux differ. Each system implements these
// functions in its own source (x11/, macos/); tests link a recording fake.

#include <cstdint>
#include <memory>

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
// The motion may wait in the handle's buffer until flush_input (X11 sends a batch of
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

// Whether the system lets this process post input (macOS Accessibility; on X11,
// a display with the XTEST extension). Cheap enough to ask once per frame.
bool accessibility_trusted();

// Shows the user where the permission is granted. Returns once the helper exited.
void open_accessibility_settings();

// Makes the agent's own helper programs findable (Linux: appends libexec/tovarek
// beside the binary to the end of PATH). Called once at start, before any thread.
void prepare_environment();

}  // namespace tovarek::platform
