#pragma once

// The scripts the Linux osascript helper performs: exactly the volume scripts the agent runs,
// compared whole and never evaluated. Everything else is refused.

#include <cstddef>
#include <string_view>

#include "core/result.h"
#include "protocol/script_vocabulary.h"

namespace tovarek {

// Longest script accepted; longer ones are refused before any comparing.
inline constexpr std::size_t max_script_bytes = 1 << 20;

// The volume script whose text this is. The error says why a script is refused.
Result<VolumeScript> parse_script(std::string_view script);

}  // namespace tovarek
