#pragma once

// A virtual keyboard on a wlroots compositor that performs the agent's key actions. Its
// normal keymap is the seat's own (or "us" when none can be read); characters that keymap
// lacks are typed through generated keymaps uploaded for the time of the typing.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/keys.h"
#include "platform/keysyms/key_tables.h"

namespace tovarek::platform::wayland {

// How long applications get to read the keymap in force when our last keys were sent before
// the keymap changes again: Xwayland applications fetch it when they handle the notice of the
// change, which may come after later key events were sent (as with XTest on X11).
inline constexpr std::chrono::milliseconds keymap_settle_time{300};

class VirtualKeyboard {
public:
    // Connects, reads the seat's keymap and makes the device. An error when the compositor is
    // unreachable or offers no virtual keyboard.
    static Result<std::unique_ptr<VirtualKeyboard>> open();
    ~VirtualKeyboard();
    VirtualKeyboard(const VirtualKeyboard&) = delete;
    VirtualKeyboard& operator=(const VirtualKeyboard&) = delete;

    // Presses a key or types text, with the action's modifiers held; nothing is sent for an
    // action refused while planning. Keys still down are released on every way out. One caller
    // at a time.
    // Modifiers held around clicks (hold) are let go for the action and held again after it.
    Result<void> perform(const KeyAction& action);

    // Holds exactly these modifiers down, as keys of the normal keymap and as the modifier state
    // sent with them, which is what the compositor gives the pointer's clicks: presses the new
    // ones in order and releases the others, newest first. On an error nothing more is held.
    Result<void> hold(const std::vector<XModifier>& modifiers);

    // Waits until the last keys have been read under the keymap they were typed with.
    void settle();

    // Reads what the compositor sent meanwhile (seat changes as phones come and go), so that
    // its buffer for us never fills while no one types.
    void pump();

    bool healthy() const;

    struct State;

private:
    explicit VirtualKeyboard(std::unique_ptr<State> state);
    Result<void> type_action(const KeyAction& action);
    std::unique_ptr<State> state_;
};

}  // namespace tovarek::platform::wayland
