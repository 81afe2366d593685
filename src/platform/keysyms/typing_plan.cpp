/*
 * Plans how keysyms are typed on a keymap that find_key describes, giving for a keysym its keycode
 * and whether it needs Shift. plan_typing turns a text into modifier keycodes, an optional Shift
 * key and batches of strokes, in which keysyms the keymap lacks are borrowed into at most capacity
 * spare slots per batch. change_modifiers and SharedHeldModifiers work out which modifiers to
 * press or release when several holders share one keyboard.
 */
#include "platform/keysyms/typing_plan.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>

namespace tovarek::platform {
namespace {

std::pair<Keysym, Keysym> modifier_keysyms(XModifier modifier) {
    switch (modifier) {
    case XModifier::control: return {XKB_KEY_Control_L, XKB_KEY_Control_R};
    case XModifier::alt: return {XKB_KEY_Alt_L, XKB_KEY_Alt_R};
    case XModifier::shift: return {XKB_KEY_Shift_L, XKB_KEY_Shift_R};
    case XModifier::super: return {XKB_KEY_Super_L, XKB_KEY_Super_R};
    }
    // Reached only for a value outside the enumeration.
    return {XKB_KEY_Control_L, XKB_KEY_Control_R};
}

}  // namespace

std::optional<std::uint32_t> modifier_key(XModifier modifier, const FindKey& find_key) {
    const auto [left, right] = modifier_keysyms(modifier);
    for (const Keysym keysym : {left, right}) {
        // The left key is tried before the right; a place that itself needs Shift is refused,
        // since pressing it would bring another modifier.
        if (const auto place = find_key(keysym); place && !place->shifted) return place->keycode;
    }
    return std::nullopt;
}

// Releases go in reverse order of holding, presses in wanted order: held control, shift with
// wanted shift, alt releases control and presses alt.
ModifierChange change_modifiers(const std::vector<XModifier>& held, const std::vector<XModifier>& wanted) {
    const auto in = [](const std::vector<XModifier>& list, XModifier m) {
        return std::find(list.begin(), list.end(), m) != list.end();
    };
    ModifierChange change;
    for (auto m = held.rbegin(); m != held.rend(); ++m) {
        if (!in(wanted, *m)) change.release.push_back(*m);
    }
    for (const XModifier m : wanted) {
        if (!in(held, m) && !in(change.press, m)) change.press.push_back(m);
    }
    return change;
}

// Holders are told apart by pointer identity alone; an empty list drops the holder, and the result
// is every holder's modifiers together.
std::vector<XModifier> SharedHeldModifiers::set(const void* holder, const std::vector<XModifier>& wanted) {
    const auto at = std::find_if(holders_.begin(), holders_.end(), [holder](const auto& entry) { return entry.first == holder; });
    if (wanted.empty()) {
        if (at != holders_.end()) holders_.erase(at);
    } else if (at != holders_.end()) {
        at->second = wanted;
    } else {
        holders_.emplace_back(holder, wanted);
    }
    return all();
}

std::vector<XModifier> SharedHeldModifiers::all() const {
    std::vector<XModifier> held;
    // Holders are walked in the order they were first added, so the union keeps that order of
    // first appearance.
    for (const auto& [holder, wanted] : holders_) {
        for (const XModifier m : wanted) {
            if (std::find(held.begin(), held.end(), m) == held.end()) held.push_back(m);
        }
    }
    return held;
}

Result<TypingPlan> plan_typing(const std::vector<Keysym>& keysyms, const std::vector<XModifier>& modifiers,
                               const FindKey& find_key, std::size_t capacity) {
    TypingPlan plan;
    for (const XModifier modifier : modifiers) {
        const auto key = modifier_key(modifier, find_key);
        // Every requested modifier needs a key before any planning, so an error leaves nothing
        // partly planned.
        if (!key) return Error{"the keymap has no key for a requested modifier"};
        plan.modifier_keys.push_back(*key);
    }
    // When Shift is among the modifiers, shifted keys need no Shift press of their own.
    plan.shift_held = std::find(modifiers.begin(), modifiers.end(), XModifier::shift) != modifiers.end();

    std::vector<std::optional<KeyPlace>> places;
    places.reserve(keysyms.size());
    bool missing = false;
    for (const Keysym keysym : keysyms) {
        places.push_back(find_key(keysym));
        missing = missing || !places.back();
    }
    // Lacking keysyms can be typed only through spare keycodes; with no capacity the plan fails
    // whole.
    if (missing && capacity == 0) return Error{"the keymap has no spare keycode for a character it lacks"};
    const bool needs_shift = !plan.shift_held && std::any_of(places.begin(), places.end(), [](const auto& place) {
        return place && place->shifted;
    });
    // The Shift key is looked up even when no stroke needs it; only a needed but missing one is an
    // error.
    plan.shift_key = modifier_key(XModifier::shift, find_key);
    if (needs_shift && !plan.shift_key) return Error{"the keymap has no Shift key"};

    // A new batch starts where one more distinct borrowed keysym would not fit.
    plan.batches.emplace_back();
    // With capacity 2 and keysyms a, X, Y, X, Z where only a exists: the first batch borrows X, Y
    // for strokes a, slot 0, slot 1, slot 0, and Z starts a second batch.
    for (std::size_t i = 0; i < keysyms.size(); ++i) {
        if (places[i]) {
            plan.batches.back().strokes.push_back({places[i], 0});
            continue;
        }
        auto* batch = &plan.batches.back();
        auto found = std::find(batch->borrowed.begin(), batch->borrowed.end(), keysyms[i]);
        if (found == batch->borrowed.end() && batch->borrowed.size() == capacity) {
            batch = &plan.batches.emplace_back();
            found = batch->borrowed.end();
        }
        if (found == batch->borrowed.end()) found = batch->borrowed.insert(found, keysyms[i]);
        // A stroke holds either a keymap place or, when that is empty, the index of its borrowed
        // slot within the batch.
        batch->strokes.push_back({std::nullopt, static_cast<std::size_t>(found - batch->borrowed.begin())});
    }
    return plan;
}

}  // namespace tovarek::platform
