// Linux (Wayland): the agent's one virtual keyboard, shared by every phone's worker.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "core/log.h"
#include "platform/wayland/input.h"
#include "platform/wayland/keyboard.h"

namespace tovarek::platform::wayland {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto retry_interval = std::chrono::seconds(2);

// The keyboard lives for the whole run, so that no script's first keys reach applications
// before they know the device. One script at a time holds it: the keymap changes of two
// phones' texts must not interleave.
class KeyboardService {
public:
    Result<void> perform(const KeyAction& action) {
        std::lock_guard lock(mutex_);
        VirtualKeyboard* keyboard = ensure();
        if (keyboard == nullptr) return Error{last_error_.empty() ? "no Wayland virtual keyboard" : last_error_};
        Result<void> done = keyboard->perform(action);
        if (!done) log_error("keys: " + done.error().message);
        ready_ = keyboard->healthy();
        return done;
    }

    // Never waits for a script being typed: it answers what was last known.
    bool ready() {
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (lock.owns_lock()) {
            VirtualKeyboard* keyboard = ensure();
            if (keyboard != nullptr) keyboard->pump();
            ready_ = keyboard != nullptr && keyboard->healthy();
        }
        return ready_;
    }

private:
    // The keyboard, made again when the compositor dropped it; at most one attempt every two seconds.
    VirtualKeyboard* ensure() {
        if (keyboard_ && keyboard_->healthy()) return keyboard_.get();
        const auto now = Clock::now();
        if (attempted_ && now - last_attempt_ < retry_interval) return nullptr;
        attempted_ = true;
        last_attempt_ = now;
        auto opened = VirtualKeyboard::open();
        if (opened) {
            keyboard_ = std::move(*opened);
            last_error_.clear();
        } else {
            keyboard_.reset();
            // Said once, not every two seconds while the compositor stays as it is.
            if (opened.error().message != last_error_) log_error("keys: " + opened.error().message);
            last_error_ = opened.error().message;
        }
        return keyboard_.get();
    }

    std::mutex mutex_;
    std::unique_ptr<VirtualKeyboard> keyboard_;
    bool attempted_ = false;
    Clock::time_point last_attempt_{};
    std::string last_error_;
    std::atomic<bool> ready_{false};
};

KeyboardService& service() {
    // Made on first use and never destroyed: the window asks input_ready() from the main thread
    // until the process ends, and the compositor connection needs no goodbye.
    static auto* instance = new KeyboardService;
    return *instance;
}

}  // namespace

bool input_ready() { return service().ready(); }

Result<void> perform_key_action(const KeyAction& action) { return service().perform(action); }

}  // namespace tovarek::platform::wayland
