#pragma once

// The one script the agent still runs: the volume scripts of the mute toggle, for which no
// event does the job. Keys never start a process.

#include <string>

#include "core/result.h"

namespace tovarek {

// Runs `osascript -e script` (stdin /dev/null, stdout captured, stderr discarded).
// The output decoded as UTF-8 (invalid bytes as U+FFFD); an error when osascript could
// not start or did not exit with status 0.
Result<std::string> run_osascript(const std::string& script);

}  // namespace tovarek
