#pragma once

// The one script the agent still runs: the volume scripts of the mute toggle, for which no
// event does the job. Keys never start a process.

#include <string>
#include <string_view>

#include "core/notices.h"
#include "core/process.h"
#include "core/result.h"

namespace tovarek {

// Runs `osascript -e script` (stdin /dev/null, stdout captured, stderr discarded), within a
// time limit that grows with the script's length; a run still going after a couple of seconds
// is told to notices, when given (see ChildWatch).
// The output decoded as UTF-8 (invalid bytes as U+FFFD); an error when osascript could
// not start, did not exit with status 0 or was ended at its limit. With
// ChildStreams::capture_output_and_error a failure's message ends with what osascript wrote, and a
// refused Automation permission is an error of kind refused.
Result<std::string> run_osascript(const std::string& script, Notices* notices = nullptr,
                                  ChildStreams streams = ChildStreams::capture_output);

// Whether an osascript failure (its status and output) is macOS refusing the script the
// Automation permission to send Apple events: error -1743, errAEEventNotPermitted.
bool refused_for_automation(std::string_view failure);

}  // namespace tovarek
