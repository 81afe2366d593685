#include "input/applescript.h"

#include "core/process.h"
#include "core/utf8.h"

namespace tovarek {

Result<std::string> run_osascript(const std::string& script, Notices* notices) {
    // The script is one argument of its own: no shell ever reads it.
    const auto output = TRY(run_child({"osascript", "-e", script}, ChildStreams::capture_output,
                                      {.limit = child_limit_for_text(script.size()), .notices = notices}));
    return decode_utf8_lossy(output);
}

}  // namespace tovarek
