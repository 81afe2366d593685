#pragma once

// The scripts our osascript understands: the exact System Events and volume texts the
// agent emits, read with the agent's own vocabulary (the helper reads its argument with it). They are parsed by a strict grammar
// and never evaluated.

#include <cstddef>
#include <string_view>

#include "core/result.h"
#include "protocol/script_vocabulary.h"

namespace tovarek {

// Longest script accepted; longer ones are refused before any parsing.
inline constexpr std::size_t max_script_bytes = 1 << 20;

// A key action (modifiers in the script's order, duplicates kept; a literal's escapes
// resolved) or a volume script. The error says why a script is refused.
Result<Script> parse_script(std::string_view script);

}  // namespace tovarek
