// Linux (Wayland): the run's one virtual keyboard, shared by every phone's worker.
#include "platform/wayland/keys_service.h"

#include <chrono>

#include "core/log.h"
#include "platform/wayland/keyboard.h"

namespace tovarek::platform::wayland {

// The gate lets ensure() try to open a keyboard at most once every two seconds.
KeyboardService::KeyboardService() : retry_(std::chrono::seconds(2)) {}

KeyboardService::~KeyboardService() = default;

Result<void> KeyboardService::perform(const KeyAction& action) {
    std::lock_guard lock(mutex_);
    VirtualKeyboard* keyboard = ensure();
    // The generic message stands in when no opening failure is on record, for example when a
    // keyboard turned unhealthy and the gate refused a new attempt.
    if (keyboard == nullptr) return Error{last_error_.empty() ? "no Wayland virtual keyboard" : last_error_};
    Result<void> done = keyboard->perform(action);
    if (!done) log_error("keys: " + done.error().message);
    // Kept up to date after each action so that ready() can answer without the lock.
    ready_ = keyboard->healthy();
    return done;
}

Result<void> KeyboardService::hold(const void* holder, const Modifiers& modifiers) {
    std::lock_guard lock(mutex_);
    const SharedHeldModifiers before = held_;
    // set records holder's modifiers and returns what the keyboard must hold for every holder
    // together; the copy taken first allows rolling this back.
    const std::vector<XModifier> all = held_.set(holder, x_modifiers_for(modifiers));
    // Nothing to change (a pointer that held nothing closing) makes no keyboard.
    if (all == before.all()) return {};
    VirtualKeyboard* keyboard = ensure();
    // A keyboard made again holds nothing yet: the next hold presses what all holders want.
    if (keyboard == nullptr) {
        // Letting go needs no keyboard: the holder's release stays recorded, and a keyboard made
        // later starts with nothing held.
        if (modifiers.empty()) return {};
        held_ = before;
        return Error{last_error_.empty() ? "no Wayland virtual keyboard" : last_error_};
    }
    Result<void> done = keyboard->hold(all);
    // The holder's earlier record comes back, so held_ never claims more than the keyboard holds.
    if (!done) held_ = before;
    ready_ = keyboard->healthy();
    return done;
}

bool KeyboardService::ready() {
    // try_to_lock keeps this from waiting behind a long typed text; it then returns the cached
    // ready_.
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (lock.owns_lock()) {
        VirtualKeyboard* keyboard = ensure();
        // Draining the compositor's events here keeps its buffer from filling while no one types.
        if (keyboard != nullptr) keyboard->pump();
        ready_ = keyboard != nullptr && keyboard->healthy();
    }
    return ready_;
}

VirtualKeyboard* KeyboardService::ensure() {
    // A healthy keyboard is reused without consulting the gate.
    if (keyboard_ && keyboard_->healthy()) return keyboard_.get();
    // While the gate refuses, an unhealthy keyboard_ is not returned; callers treat this as having
    // no keyboard.
    if (!retry_.attempt()) return nullptr;
    auto opened = VirtualKeyboard::open();
    if (opened) {
        keyboard_ = std::move(*opened);
        last_error_.clear();
        retry_.say({});
    } else {
        // After a failed open, the old unhealthy keyboard is dropped, so nullptr is returned.
        keyboard_.reset();
        last_error_ = opened.error().message;
        retry_.say("keys: " + last_error_);
    }
    return keyboard_.get();
}

}  // namespace tovarek::platform::wayland
