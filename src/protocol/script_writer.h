#pragma once

// The text of a System Events key script, as the Linux osascript helper reads it back
// (script_parser.h). Keys never become scripts in the agent; this writer serves the helper's
// own callers and the round trip with the parser.

#include <string>
#include <string_view>

#include "protocol/script_vocabulary.h"

namespace tovarek {

// Makes text safe between the double quotes of an AppleScript string literal:
// backslashes doubled first, then each double quote preceded by a backslash.
std::string applescript_escape(std::string_view text);

// "" for no modifiers, else " using {w1, w2}".
std::string using_clause(const Modifiers& modifiers);

// The one place a key script's text is made.
std::string script_text(const KeyAction& action);

}  // namespace tovarek
