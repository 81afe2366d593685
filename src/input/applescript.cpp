#include "input/applescript.h"

#include "core/process.h"
#include "core/utf8.h"

namespace tovarek {

Result<std::string> run_osascript(const std::string& script, Notices* notices, ChildStreams streams) {
    // The script is one argument of its own: no shell ever reads it.
    return decode_utf8_lossy(TRY(run_child({"osascript", "-e", script}, streams,
                                           {.limit = child_limit_for_text(script.size()), .notices = notices})));
}

}  // namespace tovarek
