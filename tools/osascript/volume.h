#pragma once

// The three volume scripts, performed with pactl on the default sink.

#include "core/result.h"
#include "protocol/script_vocabulary.h"

namespace tovarek::helper {

// The query prints "true" or "false" and a line feed on standard output.
// An error when pactl is missing, fails or answers something unexpected.
Result<void> perform_volume(VolumeScript command);

}  // namespace tovarek::helper
