#pragma once

// Linux (Wayland): the run's one virtual keyboard, shared by every phone's worker and owned by
// the input route. Made when first needed and kept, so that no action's first keys reach
// applications before they know the device; made again when the compositor dropped it.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "core/keys.h"
#include "core/result.h"
#include "core/retry_gate.h"
#include "platform/keysyms/typing_plan.h"

namespace tovarek::platform::wayland {

class VirtualKeyboard;

class KeyboardService {
public:
    KeyboardService();
    // Closes the keyboard; the compositor connection needs no goodbye.
    ~KeyboardService();
    KeyboardService(const KeyboardService&) = delete;
    KeyboardService& operator=(const KeyboardService&) = delete;

    // Presses a key or types text. One action at a time: the keymap changes of two phones'
    // texts must not interleave.
    Result<void> perform(const KeyAction& action);

    // Holds exactly these modifiers down for holder (a phone's pointer) around its clicks; the
    // keyboard holds every holder's at once. Empty lets holder's go; on an error nothing more
    // is held for it than before.
    Result<void> hold(const void* holder, const Modifiers& modifiers);

    // Whether the keyboard is up and its compositor connection healthy. Never waits for an
    // action being typed: it answers what was last known.
    bool ready();

private:
    // The keyboard, made again when the compositor dropped it; at most one attempt every two
    // seconds. Under mutex_.
    VirtualKeyboard* ensure();

    std::mutex mutex_;
    std::unique_ptr<VirtualKeyboard> keyboard_;
    RetryGate retry_;
    std::string last_error_;
    SharedHeldModifiers held_;
    std::atomic<bool> ready_{false};
};

}  // namespace tovarek::platform::wayland
