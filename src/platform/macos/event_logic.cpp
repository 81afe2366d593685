// macOS logic in plain C++: built on every system, so that the tests run it on Linux too.
#include "platform/macos/event_logic.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <utility>

#include "core/utf8.h"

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

std::uint64_t key_flags(const Modifiers& modifiers) {
    std::uint64_t flags = 0;
    for (const Modifier modifier : modifiers) {
        switch (modifier) {
        case Modifier::command: flags |= flag_command; break;
        case Modifier::control: flags |= flag_control; break;
        case Modifier::option: flags |= flag_option; break;
        case Modifier::shift: flags |= flag_shift; break;
        case Modifier::fn: flags |= flag_fn; break;
        }
    }
    return flags;
}

std::optional<std::uint16_t> ansi_key_code(char32_t c) {
    const char32_t lower = c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
    for (const auto& [character, code] : ansi_keys) {
        if (static_cast<char32_t>(character) == lower) return code;
    }
    return std::nullopt;
}

Result<std::vector<KeyStroke>> plan_text(std::string_view utf8, const Modifiers& modifiers) {
    const std::uint64_t flags = key_flags(modifiers);
    std::vector<KeyStroke> strokes;
    std::u16string chunk;
    const auto end_chunk = [&] {
        if (!chunk.empty()) strokes.push_back({carrier_key_code, std::move(chunk), flags});
        chunk.clear();
    };
    std::size_t characters = 0;
    std::optional<char32_t> only;
    for (std::string_view rest = utf8; !rest.empty();) {
        const DecodedCodePoint next = decode_next(rest);
        if (!next.valid) return Error{"the text is not valid UTF-8"};
        rest.remove_prefix(next.length);
        const char32_t c = next.code_point;
        if (no_key_types(c)) continue;  // left out, as on every system
        only = ++characters == 1 ? std::optional<char32_t>(c) : std::nullopt;
        if (c == U'\n' || c == U'\r' || c == U'\t') {
            end_chunk();
            strokes.push_back({c == U'\t' ? tab_key_code : return_key_code, {}, flags});
            continue;
        }
        const std::size_t units = c > 0xFFFF ? 2 : 1;
        if (chunk.size() + units > max_unicode_units) end_chunk();
        if (units == 2) {
            const char32_t v = c - 0x10000;
            chunk += static_cast<char16_t>(0xD800 + (v >> 10));
            chunk += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            chunk += static_cast<char16_t>(c);
        }
    }
    end_chunk();
    if (flags != 0 && only && strokes.size() == 1 && !strokes[0].text.empty()) {
        if (const auto code = ansi_key_code(*only)) strokes[0].key_code = *code;
    }
    return strokes;
}

KeyAction zoom_keys(Zoom zoom) {
    return {zoom == Zoom::in ? MacKeyCode::equal : MacKeyCode::minus, {Modifier::option, Modifier::command}};
}

}  // namespace tovarek::platform::macos
