// Linux (Wayland): the run's one virtual keyboard, shared by every phone's worker.
#include "platform/wayland/keys_service.h"

#include <chrono>

#include "core/log.h"
#include "platform/wayland/keyboard.h"

namespace tovarek::platform::wayland {

KeyboardService::KeyboardService() : retry_(std::chrono::seconds(2)) {}

KeyboardService::~KeyboardService() = default;

Result<void> KeyboardService::perform(const KeyAction& action) {
    std::lock_guard lock(mutex_);
    VirtualKeyboard* keyboard = ensure();
    if (keyboard == nullptr) return Error{last_error_.empty() ? "no Wayland virtual keyboard" : last_error_};
    Result<void> done = keyboard->perform(action);
    if (!done) log_error("keys: " + done.error().message);
    ready_ = keyboard->healthy();
    return done;
}

bool KeyboardService::ready() {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (lock.owns_lock()) {
        VirtualKeyboard* keyboard = ensure();
        if (keyboard != nullptr) keyboard->pump();
        ready_ = keyboard != nullptr && keyboard->healthy();
    }
    return ready_;
}

VirtualKeyboard* KeyboardService::ensure() {
    if (keyboard_ && keyboard_->healthy()) return keyboard_.get();
    if (!retry_.attempt()) return nullptr;
    auto opened = VirtualKeyboard::open();
    if (opened) {
        keyboard_ = std::move(*opened);
        last_error_.clear();
        retry_.say({});
    } else {
        keyboard_.reset();
        last_error_ = opened.error().message;
        retry_.say("keys: " + last_error_);
    }
    return keyboard_.get();
}

}  // namespace tovarek::platform::wayland
