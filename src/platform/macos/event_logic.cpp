// macOS logic in plain C++: built on every system, so that the tests run it on Linux too.
#include "platform/macos/event_logic.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

namespace tovarek::platform::macos {
namespace {

// At least one whole point across and down.
bool has_area(const Rect& r) { return r.width >= 1 && r.height >= 1; }

// The nearest point of r on the whole-point grid: r spans [x, x + width) across, so its last
// column is x + width - 1.
Point clamp_to(const Rect& r, Point p) {
    return {std::clamp(p.x, r.x, r.x + r.width - 1), std::clamp(p.y, r.y, r.y + r.height - 1)};
}

}  // namespace

Point pointer_target(Point from, std::int32_t dx, std::int32_t dy, std::span<const Rect> displays) {
    const Point target{std::trunc(from.x) + dx, std::trunc(from.y) + dy};
    std::optional<Point> nearest;
    double nearest_distance = std::numeric_limits<double>::infinity();
    for (const Rect& display : displays) {
        if (!has_area(display)) continue;
        const Point on = clamp_to(display, target);
        if (on == target) return target;
        const double distance = std::hypot(on.x - target.x, on.y - target.y);
        if (distance < nearest_distance) {
            nearest = on;
            nearest_distance = distance;
        }
    }
    return nearest.value_or(target);
}

Motion plan_motion(Point from, std::int32_t dx, std::int32_t dy, std::span<const Rect> displays,
                   const std::array<bool, 3>& held, const std::array<std::int64_t, 3>& last_counts) {
    Motion motion;
    motion.to = pointer_target(from, dx, dy, displays);
    motion.delta_x = dx;
    motion.delta_y = dy;
    struct Drag {
        Button button;
        MotionType type;
    };
    for (const Drag drag : {Drag{Button::left, MotionType::left_dragged}, Drag{Button::right, MotionType::right_dragged},
                            Drag{Button::middle, MotionType::other_dragged}}) {
        const auto index = static_cast<std::size_t>(drag.button);
        if (!held[index]) continue;
        motion.type = drag.type;
        motion.button = drag.button;
        motion.click_state = last_counts[index];
        break;
    }
    return motion;
}

int media_key_type(MediaKey key) {
    switch (key) {
    case MediaKey::sound_up: return 0;
    case MediaKey::sound_down: return 1;
    case MediaKey::brightness_up: return 2;
    case MediaKey::brightness_down: return 3;
    case MediaKey::play: return 16;
    case MediaKey::next: return 17;
    case MediaKey::previous: return 18;
    }
    return 0;
}

std::array<MediaKeyEvent, 2> media_key_events(MediaKey key) {
    const long type = media_key_type(key);
    const auto event = [type](int state) {
        return MediaKeyEvent{.data1 = type << 16 | state << 8, .modifier_flags = static_cast<unsigned long>(state) << 8};
    };
    return {event(key_down_state), event(key_up_state)};
}

}  // namespace tovarek::platform::macos
