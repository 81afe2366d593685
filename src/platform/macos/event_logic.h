#pragma once

// macOS: what the CoreGraphics events carry, as plain functions without Apple headers, so that
// the unit tests run them on every system. input.mm reads the system's state, calls these and
// posts what they return.

#include <array>
#include <cstdint>
#include <span>

#include "platform/platform.h"

namespace tovarek::platform::macos {

// Global display coordinates, in points: origin at the top left of the main display, y down.
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

// A display's bounds in the same space (CGDisplayBounds).
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// Where a relative move lands: the pointer cut to whole points, moved by (dx, dy), and kept on
// the displays: a target on none of them goes to the nearest point of the nearest display (the
// earlier one on a tie, and the main display comes first). With no display known the target is
// left as it is.
Point pointer_target(Point from, std::int32_t dx, std::int32_t dy, std::span<const Rect> displays);

// The mouse event a move posts: a plain move, or a drag of the first held button in the order
// left, right, middle (middle drags with the "other" drag event).
enum class MotionType { moved, left_dragged, right_dragged, other_dragged };

struct Motion {
    MotionType type = MotionType::moved;
    Button button = Button::left;  // the dragged button; left for a plain move
    Point to;
    std::int64_t click_state = 0;  // a drag carries its button's last press count; 0 for a move
    std::int32_t delta_x = 0;      // the motion as asked, also at a display's edge
    std::int32_t delta_y = 0;
    bool operator==(const Motion&) const = default;
};

// held and last_counts are indexed by Button.
Motion plan_motion(Point from, std::int32_t dx, std::int32_t dy, std::span<const Rect> displays,
                   const std::array<bool, 3>& held, const std::array<std::int64_t, 3>& last_counts);

// A media key as the keyboard posts it: an NSEventTypeSystemDefined event of subtype 8
// (NX_SUBTYPE_AUX_CONTROL_BUTTONS) whose data1 holds the key type (NX_KEYTYPE_*) in bits 16 and
// up and the key state in bits 8 to 15: 0xA (NX_KEYDOWN) pressed, 0xB (NX_KEYUP) released.
inline constexpr short media_key_subtype = 8;
inline constexpr int key_down_state = 0xA;
inline constexpr int key_up_state = 0xB;

// NX_KEYTYPE_SOUND_UP 0, SOUND_DOWN 1, BRIGHTNESS_UP 2, BRIGHTNESS_DOWN 3, PLAY 16, NEXT 17,
// PREVIOUS 18 (IOKit/hidsystem/ev_keymap.h).
int media_key_type(MediaKey key);

struct MediaKeyEvent {
    long data1 = 0;
    unsigned long modifier_flags = 0;  // the key state << 8, as the keyboard's own events carry it
    bool operator==(const MediaKeyEvent&) const = default;
};

// The press, then the release.
std::array<MediaKeyEvent, 2> media_key_events(MediaKey key);

}  // namespace tovarek::platform::macos
