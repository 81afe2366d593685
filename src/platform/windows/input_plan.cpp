/*
 * Builds the INPUT records that SendInput would post, without posting them: absolute pointer moves
 * over the virtual desktop, button and wheel records, key taps wrapped in modifier presses,
 * changes between held modifier sets, and whole typing plans. Most functions turn a request
 * straight into records. MoveOrigin is the only one with state: it keeps recent move targets, so
 * the caller calls start before each move and moved_to after posting it. plan_text joins
 * key_tables' typing steps and key lookups into a KeyActionPlan, and each of its steps is meant to
 * stay one batch.
 */
#include "platform/windows/input_plan.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace tovarek::windows {
namespace {

// Extended keys get KEYEVENTF_EXTENDEDKEY on both the down and the up record, so the release
// matches the press.
INPUT key_input(VirtualKey key, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = (down ? 0 : KEYEVENTF_KEYUP) | (is_extended_key(key) ? KEYEVENTF_EXTENDEDKEY : 0);
    return input;
}

// With KEYEVENTF_UNICODE, wVk stays 0 and the UTF-16 unit travels in wScan, so the keyboard layout
// plays no part.
INPUT unicode_input(char16_t unit, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wScan = static_cast<WORD>(unit);
    input.ki.dwFlags = KEYEVENTF_UNICODE | (down ? 0 : KEYEVENTF_KEYUP);
    return input;
}

// The normalised coordinate whose floor(value * size / 65536) is offset.
LONG normalised(LONG offset, LONG size) {
    // A zero or negative span has no pixel to address, and 0 keeps the record well formed.
    if (size <= 0) return 0;
    // Ceiling division gives the smallest value that maps back to offset. Offset 5 across 10
    // pixels gives (327680 + 9) / 10 = 32768, and 32768 * 10 / 65536 floors to 5. The 64-bit
    // product keeps offset * 65536 from overflowing LONG.
    const long long value = (static_cast<long long>(offset) * 65536 + size - 1) / size;
    // Offsets before the desktop's edge clamp to 0, and values past the far edge are held at
    // 65535.
    return static_cast<LONG>(std::clamp(value, 0LL, 65535LL));
}

LONG held_inside(long long value, LONG low, LONG size) {
    // Clamps into [low, low + size - 1], taking size as at least 1 so the range is never empty.
    // For example, left -1920 with width 3840 allows -1920 to 1919.
    return static_cast<LONG>(std::clamp<long long>(value, low, static_cast<long long>(low) + std::max<LONG>(size, 1) - 1));
}

}  // namespace

INPUT pointer_move_to(POINT target, const VirtualDesktop& desktop) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = normalised(target.x - desktop.left, desktop.width);
    input.mi.dy = normalised(target.y - desktop.top, desktop.height);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
    return input;
}

POINT moved_point(POINT from, std::int32_t dx, std::int32_t dy, const VirtualDesktop& desktop) {
    // The sum is done in 64 bits, so a large delta cannot overflow before it is clamped.
    return {held_inside(static_cast<long long>(from.x) + dx, desktop.left, desktop.width),
            held_inside(static_cast<long long>(from.y) + dy, desktop.top, desktop.height)};
}

POINT MoveOrigin::start(POINT reported) {
    // With no earlier moves, no reported place can be a late echo of ours.
    if (count_ == 0) return reported;
    // The newest target sits just before next_ in the ring, wrapping from index 0 back to kept -
    // 1.
    const POINT latest = recent_[(next_ + kept - 1) % kept];
    const auto same = [](POINT a, POINT b) { return a.x == b.x && a.y == b.y; };
    for (std::size_t i = 0; i < count_; ++i) {
        // The report is one of our recent targets, though not always the latest, so the move
        // starts from the latest to keep the deltas posted since. For example, targets (10,10)
        // then (12,10) and a report of (10,10) start the next move at (12,10).
        if (same(recent_[i], reported)) return latest;
    }
    count_ = next_ = 0;  // the user moved the pointer: our earlier targets say nothing any more
    return reported;
}

void MoveOrigin::moved_to(POINT target) {
    recent_[next_] = target;
    next_ = (next_ + 1) % kept;
    // The ring holds the last 8 targets: count_ stops at kept while next_ keeps overwriting the
    // oldest.
    count_ = std::min(count_ + 1, kept);
}

INPUT button_input(MouseButton button, bool down) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    switch (button) {
    case MouseButton::left: input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP; break;
    case MouseButton::middle: input.mi.dwFlags = down ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP; break;
    case MouseButton::right: input.mi.dwFlags = down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP; break;
    }
    return input;
}

INPUT wheel_input(bool vertical, std::int32_t n) {
    // The clamp bounds the delta at 1000 * WHEEL_DELTA = 120000, well inside int32.
    const std::int32_t lines = std::clamp(n, -max_wheel_lines, max_wheel_lines);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = vertical ? MOUSEEVENTF_WHEEL : MOUSEEVENTF_HWHEEL;
    // Windows' vertical wheel is positive away from the user (up); its horizontal one to the right.
    const std::int32_t delta = (vertical ? -lines : lines) * WHEEL_DELTA;
    // A negative delta is carried as its two's-complement bits in the DWORD field, which Windows
    // reads back as signed. For example, n = 3 on the vertical wheel gives -360, three lines down.
    input.mi.mouseData = static_cast<DWORD>(delta);
    return input;
}

std::vector<INPUT> key_press_inputs(const std::vector<VirtualKey>& modifiers, VirtualKey key) {
    std::vector<INPUT> inputs;
    // Each modifier needs a down and an up record, plus the key's own down and up.
    inputs.reserve(modifiers.size() * 2 + 2);
    for (const VirtualKey modifier : modifiers) inputs.push_back(key_input(modifier, true));
    inputs.push_back(key_input(key, true));
    inputs.push_back(key_input(key, false));
    const auto releases = modifier_release_inputs(modifiers);
    inputs.insert(inputs.end(), releases.begin(), releases.end());
    return inputs;
}

std::vector<INPUT> modifier_release_inputs(const std::vector<VirtualKey>& modifiers) {
    std::vector<INPUT> inputs;
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) inputs.push_back(key_input(*it, false));
    return inputs;
}

std::vector<VirtualKey> held_modifier_keys_for(const Modifiers& modifiers) {
    std::vector<VirtualKey> keys;
    for (const Modifier modifier : modifiers) {
        VirtualKey key = 0;
        switch (modifier) {
        case Modifier::command:
        case Modifier::control: key = VK_LCONTROL; break;
        case Modifier::option: key = VK_LMENU; break;
        case Modifier::shift: key = VK_LSHIFT; break;
        case Modifier::super: key = VK_LWIN; break;
        case Modifier::fn: continue;
        }
        // Command and Control both map to VK_LCONTROL, and this check keeps it once; fn has
        // already skipped here through continue.
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
    return keys;
}

std::vector<INPUT> hold_change_inputs(const std::vector<VirtualKey>& held, const std::vector<VirtualKey>& wanted) {
    const auto in = [](const std::vector<VirtualKey>& keys, VirtualKey key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    std::vector<INPUT> inputs;
    // Keys no longer wanted are released newest first, the reverse of the order they went down.
    // Keys in both lists send nothing, so asking for the same set again gives an empty batch.
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
        if (!in(wanted, *it)) inputs.push_back(key_input(*it, false));
    }
    for (const VirtualKey key : wanted) {
        if (!in(held, key)) inputs.push_back(key_input(key, true));
    }
    return inputs;
}

std::vector<INPUT> typing_inputs(const TypingStep& step) {
    // A TypedKey is a bare tap; the plan's modifiers are pressed and released around the steps by
    // the sender.
    if (const auto* key = std::get_if<TypedKey>(&step)) return key_press_inputs({}, key->key);
    std::vector<INPUT> inputs;
    for (const char16_t unit : std::get<TypedCharacter>(step).units) {
        inputs.push_back(unicode_input(unit, true));
        inputs.push_back(unicode_input(unit, false));
    }
    return inputs;
}

Result<KeyActionPlan> plan_text(std::string_view utf8, const Modifiers& modifiers, const FindLayoutKey& find_layout_key) {
    KeyActionPlan plan{modifier_keys_for(modifiers), {}};
    const auto steps = TRY(typing_steps_for(utf8));
    // When Shift is already among the action's modifiers, a character that needs Shift must not
    // press it a second time.
    const bool shift_held = std::find(plan.modifiers.begin(), plan.modifiers.end(), VK_SHIFT) != plan.modifiers.end();
    for (const TypingStep& step : steps) {
        const auto* character = std::get_if<TypedCharacter>(&step);
        // Without modifiers, or for Return and Tab steps, the step is typed as it is; only
        // characters under modifiers need a key.
        if (plan.modifiers.empty() || character == nullptr) {
            plan.steps.push_back(typing_inputs(step));
            continue;
        }
        // A shortcut needs a key: a character no key types (a surrogate pair among them) fails.
        std::optional<LayoutKey> key;
        // Only a single unit can be looked up, so a surrogate pair leaves key empty and fails
        // below.
        if (character->units.size() == 1) {
            key = shortcut_key_for(character->units[0]);
            if (!key && find_layout_key) key = find_layout_key(character->units[0]);
        }
        if (!key) {
            char name[16];
            // Rebuilds the code point for the message. For example, units D83D DE00 give 0x10000 +
            // (0x3D << 10) + 0x200 = 0x1F600, printed as U+1F600.
            const char32_t c = character->units.size() == 2
                                   ? 0x10000 + ((char32_t{character->units[0]} - 0xD800) << 10) +
                                         (char32_t{character->units[1]} - 0xDC00)
                                   : char32_t{character->units[0]};
            std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
            // The whole plan is built before anything is posted, so this failure sends no input at
            // all.
            return Error{std::string("no key of this keyboard types ") + name + " for a shortcut", ErrorKind::not_found};
        }
        // For example, Ctrl with "A" gives the step Shift down, A tap, Shift up. Ctrl+Shift with
        // "A" gives a bare A tap.
        plan.steps.push_back(key->shift && !shift_held ? key_press_inputs({VK_SHIFT}, key->key)
                                                       : key_press_inputs({}, key->key));
    }
    return plan;
}

}  // namespace tovarek::windows
