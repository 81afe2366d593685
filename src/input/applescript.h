#pragma once

#include <string>
#include <string_view>

#include "core/notices.h"
#include "core/result.h"
#include "protocol/script_vocabulary.h"

namespace tovarek {

// Makes text safe between the double quotes of an AppleScript string literal:
// backslashes doubled first, then each double quote preceded by a backslash.
std::string applescript_escape(std::string_view text);

// "" for no modifiers, else " using {w1, w2}".
std::string using_clause(const Modifiers& modifiers);

// The one place a key script's text is made.
std::string script_text(const KeyAction& action);

// Runs `osascript -e script` (stdin /dev/null, stdout captured, stderr discarded), within a
// time limit that grows with the script's length; a run still going after a couple of seconds
// is told to notices, when given (see ChildWatch).
// The output decoded as UTF-8 (invalid bytes as U+FFFD); an error when osascript could
// not start, did not exit with status 0 or was ended at its limit.
Result<std::string> run_osascript(const std::string& script, Notices* notices = nullptr);

// Performs a key action. Where the agent posts keys itself (platform::perform_key_action) it
// types them there; elsewhere it runs the action's script: a key code with the agent's own
// streams, text as run_osascript does. An error when the keys could not be sent, or when
// osascript could not start or did not exit with status 0.
Result<void> perform_key_action(const KeyAction& action);

}  // namespace tovarek
