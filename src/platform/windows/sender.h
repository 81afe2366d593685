#pragma once

// Posts the input plans through SendInput: the pointer, buttons, wheels and keys of the
// Windows seam. Each call sends at once; nothing is buffered.

#include <cstdint>

#include "core/result.h"
#include "platform/windows/input_plan.h"

namespace tovarek::windows {

// Moves the pointer by exactly (dx, dy) from where it is now (GetCursorPos), as an absolute move
// over the virtual desktop: Windows' pointer speed and acceleration do not change it.
Result<void> move_pointer_by(std::int32_t dx, std::int32_t dy);

Result<void> post_button(MouseButton button, bool down);
Result<void> post_wheel(bool vertical, std::int32_t n);

// The modifiers down in order, the key tapped, the modifiers up in reverse; the modifiers are
// released whatever failed.
Result<void> post_key_press(const std::vector<VirtualKey>& modifiers, VirtualKey key);
Result<void> post_key_action(const KeyActionPlan& plan);

// Sends the records as they are, in one call (a few keys held or let go around a click).
Result<void> post_inputs(const std::vector<INPUT>& inputs);

// count taps of Backspace, stopping at the first that fails.
Result<void> post_backspaces(std::uint64_t count);

// Where the keyboard layout of the thread in the foreground types a UTF-16 unit (VkKeyScanExW).
std::optional<LayoutKey> layout_key_for(char16_t unit);

}  // namespace tovarek::windows
