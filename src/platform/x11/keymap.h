#pragma once

// A snapshot of the X server's core keymap, read through XCB: where a keysym can be typed, and
// which keycodes are free to lend to keysyms it does not hold.

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/result.h"
#include "platform/keysyms/typing_plan.h"

namespace tovarek::platform::x11 {

struct Keymap {
    int min_keycode = 0;
    int keysyms_per_keycode = 0;
    std::vector<Keysym> keysyms;      // keysyms_per_keycode entries per keycode from min_keycode
    std::vector<std::uint8_t> spare;  // keycodes with no keysym that no modifier uses
};

// Reads the keymap and the modifier map (two round trips).
Result<Keymap> read_keymap(xcb_connection_t* connection);

// The first key that types keysym without Shift, else the first that types it with Shift.
// Only the first group's two levels count: other levels need keys we do not press.
std::optional<KeyPlace> find_keysym(const Keymap& keymap, Keysym keysym);

// The keysyms of one keycode, one per level; empty outside the keymap.
std::vector<Keysym> keysyms_of(const Keymap& keymap, std::uint8_t keycode);

}  // namespace tovarek::platform::x11
