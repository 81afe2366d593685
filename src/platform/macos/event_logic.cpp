// macOS logic in plain C++: built on every system, so that the tests run it on Linux too.
#include "platform/macos/event_logic.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <utility>

#include "core/utf8.h"
#include "platform/macos/text_chunks.h"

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
    // Down to the whole point that holds the pointer, also left of or above the main display.
    const Point target{std::floor(from.x) + dx, std::floor(from.y) + dy};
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

std::optional<MediaKey> media_key_instead_of(MacKeyCode key) {
    switch (key) {
    case MacKeyCode::brightness_up: return MediaKey::brightness_up;
    case MacKeyCode::brightness_down: return MediaKey::brightness_down;
    default: return std::nullopt;
    }
}

std::uint64_t key_flags(const Modifiers& modifiers) {
    std::uint64_t flags = 0;
    for (const Modifier modifier : modifiers) {
        switch (modifier) {
        case Modifier::command:
        case Modifier::super: flags |= flag_command; break;
        case Modifier::control: flags |= flag_control; break;
        case Modifier::option: flags |= flag_option; break;
        case Modifier::shift: flags |= flag_shift; break;
        case Modifier::fn: flags |= flag_fn; break;
        }
    }
    return flags;
}

std::uint64_t modifier_key_flag(std::uint16_t key_code) {
    for (std::size_t i = 0; i < modifier_key_codes.size(); ++i) {
        if (modifier_key_codes[i] == key_code) return modifier_flags[i];
    }
    return 0;
}

bool carries_fn(std::uint16_t key_code) {
    // kVK_F1 to kVK_F20, kVK_Help, kVK_Home, kVK_PageUp, kVK_ForwardDelete, kVK_End, kVK_PageDown
    // and the four arrows.
    static constexpr std::array<std::uint16_t, 30> keys{
        122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113,
        106, 64,  79, 80,  90, 114, 115, 116, 117, 119, 121, 123, 124, 125, 126};
    return std::find(keys.begin(), keys.end(), key_code) != keys.end();
}

std::vector<KeyEvent> key_events(const KeyStroke& stroke) {
    const std::uint64_t own_flag = modifier_key_flag(stroke.key_code);
    const std::uint64_t fn = carries_fn(stroke.key_code) ? flag_fn : 0;
    std::vector<KeyEvent> events;
    std::uint64_t down = 0;
    std::vector<std::size_t> pressed;
    for (std::size_t i = 0; i < modifier_flags.size(); ++i) {
        // The stroke's own modifier key is pressed once, as the stroke.
        if ((stroke.flags & modifier_flags[i]) == 0 || modifier_flags[i] == own_flag) continue;
        down |= modifier_flags[i];
        events.push_back({modifier_key_codes[i], true, down, {}});
        pressed.push_back(i);
    }
    events.push_back({stroke.key_code, true, down | own_flag | fn, stroke.text});
    events.push_back({stroke.key_code, false, down | fn, stroke.text});
    for (auto i = pressed.rbegin(); i != pressed.rend(); ++i) {
        down &= ~modifier_flags[*i];
        events.push_back({modifier_key_codes[*i], false, down, {}});
    }
    return events;
}

std::vector<KeyEvent> hold_events(std::uint64_t held, std::uint64_t wanted) {
    std::vector<KeyEvent> events;
    std::uint64_t down = held;
    for (std::size_t i = modifier_flags.size(); i-- > 0;) {
        if ((held & modifier_flags[i]) == 0 || (wanted & modifier_flags[i]) != 0) continue;
        down &= ~modifier_flags[i];
        events.push_back({modifier_key_codes[i], false, down, {}});
    }
    for (std::size_t i = 0; i < modifier_flags.size(); ++i) {
        if ((wanted & modifier_flags[i]) == 0 || (held & modifier_flags[i]) != 0) continue;
        down |= modifier_flags[i];
        events.push_back({modifier_key_codes[i], true, down, {}});
    }
    return events;
}

std::vector<LayoutKey> ansi_layout() {
    std::vector<LayoutKey> layout;
    for (const auto& [character, code] : ansi_keys) layout.push_back({code, static_cast<char32_t>(character), false});
    return layout;
}

namespace {

// The simple lower case of Latin, Greek and Cyrillic capitals; c itself otherwise.
char32_t lower_case(char32_t c) {
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F)) {
        return c + 0x20;
    }
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}

std::optional<LayoutKey> find_key(KeyboardLayout layout, char32_t c, bool shift) {
    for (const LayoutKey& key : layout) {
        if (key.character == c && key.shift == shift) return key;
    }
    return std::nullopt;
}

}  // namespace

std::optional<LayoutKey> layout_key(KeyboardLayout layout, char32_t c) {
    if (auto key = find_key(layout, c, false)) return key;
    if (auto key = find_key(layout, lower_case(c), false)) return key;
    return find_key(layout, c, true);
}

Result<std::vector<KeyStroke>> plan_text(std::string_view utf8, const Modifiers& modifiers, KeyboardLayout layout) {
    const std::uint64_t flags = key_flags(modifiers);
    std::vector<KeyStroke> strokes;
    std::u32string run;  // text between the Return and Tab taps
    const auto end_run = [&] {
        for (std::u16string& chunk : unicode_chunks(run, max_unicode_units)) {
            strokes.push_back({carrier_key_code, std::move(chunk), 0});
        }
        run.clear();
    };
    std::u32string all;
    for (std::string_view rest = utf8; !rest.empty();) {
        const DecodedCodePoint next = decode_next(rest);
        if (!next.valid) return Error{"the text is not valid UTF-8"};
        rest.remove_prefix(next.length);
        if (no_key_types(next.code_point)) continue;  // left out, as on every system
        all += next.code_point;
    }
    // A shortcut: one character, on the key that types it.
    if (flags != 0 && all.size() == 1 && all[0] != U'\n' && all[0] != U'\r' && all[0] != U'\t') {
        std::u16string text;
        for (std::u16string& chunk : unicode_chunks(all, max_unicode_units)) text += chunk;
        if (const auto key = layout_key(layout, all[0])) {
            strokes.push_back({key->key_code, std::move(text), flags | (key->shift ? flag_shift : 0)});
        } else {
            strokes.push_back({carrier_key_code, std::move(text), 0});
        }
        return strokes;
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        const char32_t c = all[i];
        if (c == U'\n' || c == U'\r' || c == U'\t') {
            end_run();
            strokes.push_back({c == U'\t' ? tab_key_code : return_key_code, {}, flags});
            if (c == U'\r' && i + 1 < all.size() && all[i + 1] == U'\n') ++i;  // CR LF is one line break
            continue;
        }
        run += c;
    }
    end_run();
    return strokes;
}

std::vector<Burst> plan_bursts(std::uint64_t taps) {
    std::vector<Burst> bursts;
    while (taps > 0) {
        const std::uint64_t now = std::min(taps, burst_taps);
        taps -= now;
        bursts.push_back({now, taps > 0 ? burst_pause : std::chrono::milliseconds{0}});
    }
    return bursts;
}

KeyAction zoom_keys(Zoom zoom) {
    return {zoom == Zoom::in ? MacKeyCode::equal : MacKeyCode::minus, {Modifier::option, Modifier::command}};
}

}  // namespace tovarek::platform::macos
