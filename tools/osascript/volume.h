#pragma once

// The three volume scripts, performed with pactl on the default sink.

#include <string>

#include "osascript/script.h"

namespace tovarek::helper {

// The query prints "true" or "false" and a line feed on standard output.
// False with a reason when pactl is missing, fails or answers something unexpected.
bool perform_volume(VolumeScript command, std::string& error);

}  // namespace tovarek::helper
