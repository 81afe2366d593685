#include "osascript/typing.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/utf8.h"
#include "osascript/borrowed_keys.h"
#include "osascript/display.h"
#include "osascript/keymap.h"
#include "osascript/keymap_lock.h"
#include "protocol/key_tables.h"

namespace tovarek::helper {
namespace {

// One key to tap: where the keymap has it, or nothing when it must be borrowed.
struct Stroke {
    Keysym keysym = NoSymbol;
    std::optional<KeyPosition> position;
};

// Keys pressed through XTest; whatever is still down is released on the way out.
class HeldKeys {
public:
    explicit HeldKeys(Display* display) : display_(display) {}
    ~HeldKeys() {
        while (!held_.empty()) release();
    }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

    void press(KeyCode keycode) {
        XTestFakeKeyEvent(display_, keycode, True, CurrentTime);
        held_.push_back(keycode);
    }
    // Releases the most recently pressed key.
    void release() {
        XTestFakeKeyEvent(display_, held_.back(), False, CurrentTime);
        held_.pop_back();
    }

private:
    Display* display_;
    std::vector<KeyCode> held_;
};

std::optional<KeyCode> modifier_keycode(const Keymap& keymap, XModifier modifier) {
    static constexpr std::array<std::array<Keysym, 2>, 3> candidates{{
        {XK_Control_L, XK_Control_R},
        {XK_Alt_L, XK_Alt_R},
        {XK_Shift_L, XK_Shift_R},
    }};
    for (const Keysym keysym : candidates[static_cast<std::size_t>(modifier)]) {
        if (const auto position = find_keysym(keymap, keysym); position && position->level == Level::plain) {
            return position->keycode;
        }
    }
    return std::nullopt;
}

// The distinct keysyms of strokes[begin, end) that must be borrowed.
std::vector<Keysym> missing_keysyms(const std::vector<Stroke>& strokes, std::size_t begin, std::size_t end) {
    std::vector<Keysym> missing;
    for (std::size_t i = begin; i < end; ++i) {
        const Keysym keysym = strokes[i].keysym;
        if (!strokes[i].position && std::find(missing.begin(), missing.end(), keysym) == missing.end()) {
            missing.push_back(keysym);
        }
    }
    return missing;
}

// Where the next batch ends: as many strokes as fit the spare keycodes.
std::size_t batch_end(const std::vector<Stroke>& strokes, std::size_t begin, std::size_t capacity) {
    std::vector<Keysym> missing;
    std::size_t end = begin;
    for (; end < strokes.size(); ++end) {
        const Stroke& stroke = strokes[end];
        if (stroke.position || std::find(missing.begin(), missing.end(), stroke.keysym) != missing.end()) continue;
        if (missing.size() == capacity) break;
        missing.push_back(stroke.keysym);
    }
    return end;
}

Result<void> type_strokes(Display* display, const std::vector<Stroke>& strokes, const Modifiers& words,
                          const Keymap& keymap, KeymapLock& lock) {
    const std::vector<XModifier> modifiers = x_modifiers_for(words);
    std::vector<KeyCode> modifier_keys;
    for (const XModifier modifier : modifiers) {
        const auto keycode = modifier_keycode(keymap, modifier);
        if (!keycode) return Error{"the keymap has no key for a requested modifier"};
        modifier_keys.push_back(*keycode);
    }
    const auto shift_key = modifier_keycode(keymap, XModifier::shift);
    const bool shift_held = std::find(modifiers.begin(), modifiers.end(), XModifier::shift) != modifiers.end();
    for (const Stroke& stroke : strokes) {
        if (stroke.position && stroke.position->level == Level::shifted && !shift_key) {
            return Error{"the keymap has no Shift key"};
        }
    }
    const bool borrows = std::any_of(strokes.begin(), strokes.end(), [](const Stroke& s) { return !s.position; });
    if (borrows && keymap.spare.empty()) return Error{"the keymap has no spare keycode for a character it lacks"};

    XErrorTrap trap;
    Result<void> typed;
    {
        // Declared before the held keys so that keys are released before the keymap is restored.
        BorrowedKeys borrowed(display, keymap, lock);
        HeldKeys held(display);
        for (const KeyCode keycode : modifier_keys) held.press(keycode);
        std::size_t begin = 0;
        while (begin < strokes.size()) {
            const std::size_t end = batch_end(strokes, begin, borrowed.capacity());
            const std::vector<Keysym> missing = missing_keysyms(strokes, begin, end);
            std::vector<KeyCode> lent;
            if (!missing.empty()) {
                auto bound = borrowed.bind(missing);
                if (!bound) {
                    typed = bound.error();
                    break;
                }
                lent = std::move(*bound);
            }
            for (std::size_t i = begin; i < end; ++i) {
                const Stroke& stroke = strokes[i];
                KeyPosition position;
                if (stroke.position) {
                    position = *stroke.position;
                } else {
                    const auto at = std::find(missing.begin(), missing.end(), stroke.keysym) - missing.begin();
                    position = KeyPosition{lent[static_cast<std::size_t>(at)], Level::plain};
                }
                const bool add_shift = position.level == Level::shifted && !shift_held;
                if (add_shift) held.press(*shift_key);
                held.press(position.keycode);
                held.release();
                if (add_shift) held.release();
            }
            XFlush(display);
            begin = end;
        }
    }
    if (!trap.sync(display)) return Error{"the X server refused a request"};
    return typed;
}

// Takes the display's keymap lock, undoes what a killed helper left bound, and types the
// strokes with the keymap as it is then.
Result<void> type_with_lock(Display* display, std::vector<Stroke> strokes, const Modifiers& modifiers) {
    auto lock = KeymapLock::acquire(DisplayString(display));
    if (!lock) return lock.error();
    if (const auto left = lock->left_behind(); !left.empty()) {
        if (auto restored = restore_left_behind(display, left); !restored) return restored.error();
        lock->clear();
    }
    const auto keymap = read_keymap(display);
    if (!keymap) return keymap.error();
    for (Stroke& stroke : strokes) stroke.position = find_keysym(*keymap, stroke.keysym);
    return type_strokes(display, strokes, modifiers, *keymap, *lock);
}

Result<void> perform_key_code(Display* display, MacKeyCode code, const Modifiers& modifiers) {
    const auto keysym = keysym_for_key_code(code);
    if (!keysym) return Error{"no key for key code " + std::to_string(static_cast<std::int32_t>(code))};
    return type_with_lock(display, {Stroke{*keysym, std::nullopt}}, modifiers);
}

Result<void> perform_keystroke(Display* display, std::string_view text, const Modifiers& modifiers) {
    const auto keysyms = keysyms_for_text(text);
    if (!keysyms) return keysyms.error();
    std::vector<Stroke> strokes;
    strokes.reserve(keysyms->size());
    for (const Keysym keysym : *keysyms) strokes.push_back(Stroke{keysym, std::nullopt});
    return type_with_lock(display, std::move(strokes), modifiers);
}

}  // namespace

Result<void> perform_key_action(Display* display, const KeyAction& action) {
    if (const auto* code = std::get_if<MacKeyCode>(&action.key)) {
        return perform_key_code(display, *code, action.modifiers);
    }
    return perform_keystroke(display, std::get<std::string>(action.key), action.modifiers);
}

}  // namespace tovarek::helper
