#pragma once

// Performs key-code and keystroke commands through XTest. Everything is planned
// before the first event is sent, so a refused command sends nothing.

#include <X11/Xlib.h>

#include <string>

#include "osascript/script.h"

namespace tovarek::helper {

// Presses the modifiers in order, taps the key, releases the modifiers in reverse.
bool perform_key_code(Display* display, const KeyCodeCommand& command, std::string& error);

// Types the text character by character with the modifiers held.
bool perform_keystroke(Display* display, const KeystrokeCommand& command, std::string& error);

}  // namespace tovarek::helper
