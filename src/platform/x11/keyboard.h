#pragma once

// Keys, shortcuts and text through XTest on one XCB connection (an input worker's own, which
// also carries its pointer). Characters the keymap lacks are typed on spare keycodes lent for
// the time of the typing, under the display's keymap lock.

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "platform/x11/borrowed_keys.h"
#include "platform/x11/keymap.h"
#include "platform/x11/keymap_lock.h"
#include "core/keys.h"

namespace tovarek::platform::x11 {

class Keyboard {
public:
    // display_name names the display for the keymap lock ($DISPLAY).
    Keyboard(xcb_connection_t* connection, std::string display_name)
        : connection_(connection), display_name_(std::move(display_name)) {}

    // Each presses the modifiers in order, then taps the key, types the text (UTF-8) or taps
    // BackSpace count times, and releases the modifiers in reverse. Everything is planned before
    // the first event is sent, so a refused action sends nothing.
    Result<void> tap(MacKeyCode code, const Modifiers& modifiers);
    Result<void> type(std::string_view text, const Modifiers& modifiers);
    Result<void> delete_backward(std::uint64_t count);

    // Types keysyms with the modifiers held; the ones hold() keeps down are let go meanwhile.
    Result<void> type_keysyms(const std::vector<Keysym>& keysyms, const Modifiers& modifiers);

    // Holds exactly these modifiers down until the next call (InputDevice::hold_modifiers).
    Result<void> hold(const Modifiers& modifiers);

private:
    // The keymap as it is now: read again after the server said it changed.
    Result<const Keymap*> current_keymap();
    Result<void> hold_x(const std::vector<XModifier>& modifiers);
    // type_keysyms with nothing held by hold().
    Result<void> type_unheld(const std::vector<Keysym>& keysyms, const Modifiers& modifiers);

    xcb_connection_t* connection_;
    std::string display_name_;
    std::optional<KeymapLock> lock_;
    std::optional<Keymap> keymap_;
    PressTimes press_times_{};  // when each keycode this keyboard lent was last pressed
    LatenessGauge lateness_;    // how late things have run lately, for the settle time
    // The modifiers hold() keeps down, in the order pressed, with their keycodes.
    std::vector<std::pair<XModifier, std::uint32_t>> held_modifiers_;
};

}  // namespace tovarek::platform::x11
