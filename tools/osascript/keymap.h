#pragma once

// A snapshot of the server's core keymap: where a keysym can be typed, and which
// keycodes are free to borrow for keysyms it does not hold.

#include <X11/Xlib.h>

#include <optional>
#include <vector>

#include "core/result.h"
#include "protocol/key_tables.h"

namespace tovarek::helper {

enum class Level { plain, shifted };

struct KeyPosition {
    KeyCode keycode = 0;
    Level level = Level::plain;
};

struct Keymap {
    int min_keycode = 0;
    int keysyms_per_keycode = 0;
    std::vector<Keysym> keysyms;       // keysyms_per_keycode entries per keycode from min_keycode
    std::vector<KeyCode> spare;        // keycodes with no keysym that no modifier uses
};

// Reads the keymap and the modifier map.
Result<Keymap> read_keymap(Display* display);

// The first key that types keysym without Shift, else the first that types it with
// Shift. Only the first group's two levels count: other levels need keys we do not press.
std::optional<KeyPosition> find_keysym(const Keymap& keymap, Keysym keysym);

}  // namespace tovarek::helper
