#pragma once

// The one script the agent still runs: the volume scripts of the mute toggle, for which no
// event does the job. Keys never start a process.

#include <string>

#include "core/notices.h"
#include "core/process.h"
#include "core/result.h"

namespace tovarek {

// Runs `osascript -e script` (stdin /dev/null, stdout captured, stderr discarded), within a
// time limit that grows with the script's length; a run still going after a couple of seconds
// is told to notices, when given (see ChildWatch).
// The output decoded as UTF-8 (invalid bytes as U+FFFD); an error when osascript could
// not start, did not exit with status 0 or was ended at its limit.
Result<std::string> run_osascript(const std::string& script, Notices* notices = nullptr);

}  // namespace tovarek
