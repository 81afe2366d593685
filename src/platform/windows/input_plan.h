#pragma once

// The INPUT records that SendInput posts for each of the seam's operations, built without
// posting them, so that unit tests check what Windows would receive.

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/result.h"

#include "platform/windows/key_tables.h"

namespace tovarek::windows {

// Where the pointer goes, in SendInput's absolute coordinates over the virtual desktop
// (0..65535 across it): the normalised value that Windows turns back into exactly this pixel
// (it takes the floor of value * size / 65536). Absolute moves from the pointer's own place post
// exactly the agent's delta, which relative moves would not under pointer acceleration.
struct VirtualDesktop {
    LONG left = 0, top = 0, width = 1, height = 1;
};
INPUT pointer_move_to(POINT target, const VirtualDesktop& desktop);

// The target of a move by (dx, dy) from `from`, held inside the virtual desktop.
POINT moved_point(POINT from, std::int32_t dx, std::int32_t dy, const VirtualDesktop& desktop);

// Where the next move starts. Windows may still report a place where one of our earlier moves put
// the pointer, once a later one is sent: SendInput's input is applied after the call returns, and
// under Wine the X server's echo of an earlier move can come late. The move then starts from our
// latest target, so that no delta is lost or counted twice. A place none of our recent moves made
// is the user's own mouse, taken as it is.
class MoveOrigin {
public:
    POINT start(POINT reported);
    void moved_to(POINT target);

private:
    static constexpr std::size_t kept = 8;
    std::array<POINT, kept> recent_{};  // our latest targets; the newest at index (next_ + kept - 1) % kept
    std::size_t count_ = 0;
    std::size_t next_ = 0;
};

enum class MouseButton { left, middle, right };
INPUT button_input(MouseButton button, bool down);

// n lines of the vertical wheel (a positive n scrolls down, as the wheel turned towards the
// user) or of the horizontal one (a positive n scrolls right). At most max_wheel_lines a call.
inline constexpr std::int32_t max_wheel_lines = 1000;
INPUT wheel_input(bool vertical, std::int32_t n);

// The modifiers pressed in order, the key tapped, the modifiers released in reverse.
std::vector<INPUT> key_press_inputs(const std::vector<VirtualKey>& modifiers, VirtualKey key);

// The modifiers' releases alone, in reverse: what every way out of a key action sends for the
// modifiers it pressed.
std::vector<INPUT> modifier_release_inputs(const std::vector<VirtualKey>& modifiers);

// The keys held around clicks: the left Control (for Command too), Alt, Shift and Windows keys,
// each once, in the order asked; fn has none.
std::vector<VirtualKey> held_modifier_keys_for(const Modifiers& modifiers);

// The records that go from the keys held to those wanted: the ones no longer wanted up, newest
// first, then the new ones down in order. Held ones still wanted send nothing.
std::vector<INPUT> hold_change_inputs(const std::vector<VirtualKey>& held, const std::vector<VirtualKey>& wanted);

// One typing step: a key tapped, or each UTF-16 unit as KEYEVENTF_UNICODE down and up, a
// surrogate pair's two units in the same batch.
std::vector<INPUT> typing_inputs(const TypingStep& step);

// A key action whole: the modifiers to hold, then its keys in steps (a step is never split
// between two SendInput calls, so that a surrogate pair arrives together), then the modifiers'
// releases in reverse, which the sender also sends when a step fails.
struct KeyActionPlan {
    std::vector<VirtualKey> modifiers;
    std::vector<std::vector<INPUT>> steps;
};

// Where the user's keyboard layout types a UTF-16 unit (VkKeyScanW), if anywhere.
using FindLayoutKey = std::function<std::optional<LayoutKey>(char16_t)>;

// Text as typed: without modifiers every character as its UTF-16 units (any script), line breaks
// as Return and tabs as Tab. With modifiers each character is its key's shortcut (the fixed keys
// of shortcut_key_for, else the layout's), with Shift added where the character needs it. Fails
// before anything is sent when the text cannot be typed.
Result<KeyActionPlan> plan_text(std::string_view utf8, const Modifiers& modifiers, const FindLayoutKey& find_layout_key);

}  // namespace tovarek::windows
