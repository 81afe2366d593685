#pragma once

// How a key action becomes keystrokes on Linux, for both routes (XTest on X11 and the virtual
// keyboard on Wayland): which keys type each keysym, which keysyms the keymap lacks and must be
// lent spare keycodes, and how the text is cut so that each batch fits the spare keycodes. Pure:
// the caller looks keysyms up in its keymap and sends what the plan says.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/result.h"
#include "platform/keysyms/key_tables.h"

namespace tovarek::platform {

// Where a keymap types a keysym: its key, and whether Shift must be held for it.
struct KeyPlace {
    std::uint32_t keycode = 0;
    bool shifted = false;
    bool operator==(const KeyPlace&) const = default;
};

// Where the keymap in force types a keysym, if anywhere.
using FindKey = std::function<std::optional<KeyPlace>(Keysym)>;

// One keystroke: a key of the keymap in force, or the spare key lent to borrowed[slot] of its
// batch (typed without Shift: a lent key carries its keysym on every level).
struct PlannedStroke {
    std::optional<KeyPlace> place;
    std::size_t slot = 0;
    bool operator==(const PlannedStroke&) const = default;
};

// The keysyms to lend spare keys to (distinct, in order of first use), then the strokes typed
// with them lent.
struct TypingBatch {
    std::vector<Keysym> borrowed;
    std::vector<PlannedStroke> strokes;
    bool operator==(const TypingBatch&) const = default;
};

struct TypingPlan {
    std::vector<std::uint32_t> modifier_keys;  // pressed in order before the strokes, released in reverse
    std::optional<std::uint32_t> shift_key;    // held around shifted strokes; the keymap's, if it has one
    bool shift_held = false;                   // Shift is among the modifiers: strokes add none
    std::vector<TypingBatch> batches;          // one batch with nothing borrowed when the keymap has all
    bool operator==(const TypingPlan&) const = default;
};

// Plans typing keysyms with the modifiers held. find_key looks a keysym up in the keymap in
// force; capacity is how many spare keys one batch may borrow. Fails, before anything is sent,
// when a modifier or a needed Shift has no key, or a keysym needs a spare key and there is none.
Result<TypingPlan> plan_typing(const std::vector<Keysym>& keysyms, const std::vector<XModifier>& modifiers,
                               const FindKey& find_key, std::size_t capacity);

// The key a modifier is pressed with: its left key, else its right one, either without Shift.
std::optional<std::uint32_t> modifier_key(XModifier modifier, const FindKey& find_key);

// The way from the modifiers held to those wanted around a click: the ones no longer wanted
// released, newest first, then the new ones pressed in the order wanted. Held ones still
// wanted stay down untouched.
struct ModifierChange {
    std::vector<XModifier> release;
    std::vector<XModifier> press;
    bool operator==(const ModifierChange&) const = default;
};
ModifierChange change_modifiers(const std::vector<XModifier>& held, const std::vector<XModifier>& wanted);

// The modifiers held around clicks on a keyboard that several phones share (the Wayland virtual
// keyboard, a remote-desktop session): each holder's own, and what the keyboard holds for all of
// them, every holder's in turn, each modifier once.
class SharedHeldModifiers {
public:
    // Sets what holder wants held (empty: nothing) and returns what the keyboard holds then.
    std::vector<XModifier> set(const void* holder, const std::vector<XModifier>& wanted);
    // What the keyboard holds for everyone.
    std::vector<XModifier> all() const;

private:
    std::vector<std::pair<const void*, std::vector<XModifier>>> holders_;
};

}  // namespace tovarek::platform
