// Linux (X11): keys through XTest, spoken through XCB.
#include "platform/x11/keyboard.h"

#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/x11/borrowed_keys.h"

namespace tovarek::platform::x11 {
namespace {

void fake_key(xcb_connection_t* connection, std::uint8_t type, std::uint32_t keycode) {
    xcb_test_fake_input(connection, type, static_cast<std::uint8_t>(keycode), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

// Keys pressed through XTest; whatever is still down is released on the way out.
class HeldKeys {
public:
    explicit HeldKeys(xcb_connection_t* connection) : connection_(connection) {}
    ~HeldKeys() {
        while (!held_.empty()) release();
        xcb_flush(connection_);
    }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

    void press(std::uint32_t keycode) {
        fake(XCB_KEY_PRESS, keycode);
        held_.push_back(keycode);
    }
    // Releases the most recently pressed key.
    void release() {
        fake(XCB_KEY_RELEASE, held_.back());
        held_.pop_back();
    }

private:
    void fake(std::uint8_t type, std::uint32_t keycode) { fake_key(connection_, type, keycode); }

    xcb_connection_t* connection_;
    std::vector<std::uint32_t> held_;
};

constexpr std::uint8_t mapping_notify = 34;  // MappingNotify, sent to every client

}  // namespace

Result<const Keymap*> Keyboard::current_keymap() {
    // The connection never waits for events; the ones the server sends anyway (MappingNotify,
    // errors of requests nobody checks) are read here, so that they never pile up.
    bool changed = !keymap_;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        if ((event->response_type & 0x7F) == mapping_notify) changed = true;
        std::free(event);
    }
    if (xcb_connection_has_error(connection_)) return Error{"the X connection is broken"};
    if (changed) keymap_ = TRY(read_keymap(connection_));
    return &*keymap_;
}

Result<void> Keyboard::type_keysyms(const std::vector<Keysym>& keysyms, const Modifiers& modifiers) {
    if (held_modifiers_.empty()) return type_unheld(keysyms, modifiers);
    // Keys go with their own modifiers alone, as on the other systems; the held ones come back after.
    std::vector<XModifier> again;
    for (const auto& [modifier, keycode] : held_modifiers_) again.push_back(modifier);
    TRY(hold_x({}));
    Result<void> done = type_unheld(keysyms, modifiers);
    Result<void> held = hold_x(again);
    if (!done) return done;
    return held;
}

Result<void> Keyboard::type_unheld(const std::vector<Keysym>& keysyms, const Modifiers& modifiers) {
    if (!lock_) lock_.emplace(TRY(KeymapLock::open(display_name_)));
    TRY(lock_->take());
    HeldKeymapLock held_lock(*lock_);
    // A keyboard that was killed while it had keycodes lent left a record: undo it first.
    if (lock_->has_record()) {
        TRY(restore_left_behind(connection_, lock_->left_behind()));
        lock_->clear();
        keymap_.reset();
    }
    const Keymap& map = *TRY(current_keymap());
    const auto find = [&map](Keysym keysym) { return find_keysym(map, keysym); };
    // Every spare keycode may be lent at once, each with a keysym plain and another with Shift
    // unless Shift is held throughout: most texts then need one binding only.
    const std::vector<XModifier> x_modifiers = x_modifiers_for(modifiers);
    const bool shift_held = std::find(x_modifiers.begin(), x_modifiers.end(), XModifier::shift) != x_modifiers.end();
    const std::size_t levels = !shift_held && modifier_key(XModifier::shift, find) ? 2 : 1;
    const TypingPlan plan = TRY(plan_typing(keysyms, x_modifiers, find, map.spare.size() * levels));
    const bool borrows = std::any_of(plan.batches.begin(), plan.batches.end(),
                                     [](const TypingBatch& batch) { return !batch.borrowed.empty(); });
    {
        // Declared before the held keys, so that keys are released before the keymap is restored.
        BorrowedKeys borrowed(connection_, map, *lock_, press_times_, lateness_, levels);
        // The lent keycodes change the keymap: it is read again next time (map is not used below).
        if (borrows) keymap_.reset();
        HeldKeys held(connection_);
        for (const std::uint32_t keycode : plan.modifier_keys) held.press(keycode);
        for (const TypingBatch& batch : plan.batches) {
            std::vector<KeyPlace> lent;
            if (!batch.borrowed.empty()) lent = TRY(borrowed.bind(batch.borrowed));
            for (const PlannedStroke& stroke : batch.strokes) {
                const KeyPlace place = stroke.place ? *stroke.place : lent[stroke.slot];
                const bool add_shift = place.shifted && !plan.shift_held;
                if (add_shift) held.press(*plan.shift_key);
                held.press(place.keycode);
                held.release();
                if (add_shift) held.release();
                if (!stroke.place) borrowed.pressed(place);
            }
            xcb_flush(connection_);
        }
    }
    if (xcb_connection_has_error(connection_)) return Error{"the X connection is broken"};
    return {};
}

Result<void> Keyboard::hold(const Modifiers& modifiers) { return hold_x(x_modifiers_for(modifiers)); }

Result<void> Keyboard::hold_x(const std::vector<XModifier>& modifiers) {
    std::vector<XModifier> held;
    for (const auto& [modifier, keycode] : held_modifiers_) held.push_back(modifier);
    const ModifierChange change = change_modifiers(held, modifiers);
    // Every new key is found before anything is sent: a modifier the keymap lacks holds nothing more.
    std::vector<std::pair<XModifier, std::uint32_t>> pressed;
    if (!change.press.empty()) {
        const Keymap& map = *TRY(current_keymap());
        const auto find = [&map](Keysym keysym) { return find_keysym(map, keysym); };
        for (const XModifier modifier : change.press) {
            const auto keycode = modifier_key(modifier, find);
            if (!keycode) return Error{"the keymap has no key for a requested modifier"};
            pressed.emplace_back(modifier, *keycode);
        }
    }
    for (const XModifier modifier : change.release) {
        const auto at = std::find_if(held_modifiers_.begin(), held_modifiers_.end(),
                                     [modifier](const auto& entry) { return entry.first == modifier; });
        fake_key(connection_, XCB_KEY_RELEASE, at->second);
        held_modifiers_.erase(at);
    }
    for (const auto& entry : pressed) {
        fake_key(connection_, XCB_KEY_PRESS, entry.second);
        held_modifiers_.push_back(entry);
    }
    xcb_flush(connection_);
    if (xcb_connection_has_error(connection_)) return Error{"the X connection is broken"};
    return {};
}

Result<void> Keyboard::tap(MacKeyCode code, const Modifiers& modifiers) {
    const auto keysym = keysym_for_key_code(code);
    if (!keysym) return Error{"no key for key code " + std::to_string(static_cast<std::int32_t>(code))};
    return type_keysyms({*keysym}, modifiers);
}

Result<void> Keyboard::type(std::string_view text, const Modifiers& modifiers) {
    return type_keysyms(TRY(keysyms_for_text(text)), modifiers);
}

Result<void> Keyboard::delete_backward(std::uint64_t count) {
    if (count == 0) return {};
    return type_keysyms(std::vector<Keysym>(count, XKB_KEY_BackSpace), {});
}

}  // namespace tovarek::platform::x11
