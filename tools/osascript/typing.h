#pragma once

// Performs key actions through XTest. Everything is planned before the first event is
// sent, so a refused action sends nothing.

#include <X11/Xlib.h>

#include "core/result.h"
#include "protocol/script_vocabulary.h"

namespace tovarek::helper {

// Presses the modifiers in order, then taps the key code, or types the text (valid UTF-8)
// character by character, and releases the modifiers in reverse.
Result<void> perform_key_action(Display* display, const KeyAction& action);

}  // namespace tovarek::helper
