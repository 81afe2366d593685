#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovarek {

using ModifierList = std::vector<std::string>;

// Makes text safe between the double quotes of an AppleScript string literal:
// backslashes doubled first, then each double quote preceded by a backslash.
std::string applescript_escape(std::string_view text);

// "" for an empty list, else " using {w1, w2}".
std::string using_clause(const ModifierList& modifiers);

std::string key_code_script(std::int32_t code, const ModifierList& modifiers);
std::string keystroke_script(std::string_view text, const ModifierList& modifiers);

// Runs `osascript -e script` (stdin /dev/null, stdout captured, stderr discarded).
// Returns the output decoded as UTF-8 (invalid bytes as U+FFFD), or nothing when
// osascript could not start or did not exit with status 0.
std::optional<std::string> run_osascript(const std::string& script);

// Runs the key-code script with the agent's own streams and ignores the outcome.
void run_macos_shortcut(std::int32_t code, const ModifierList& modifiers);

// Same, but true only when osascript started and exited with status 0.
bool run_macos_shortcut_checked(std::int32_t code, const ModifierList& modifiers);

}  // namespace tovarek
