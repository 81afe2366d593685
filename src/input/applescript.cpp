#include "input/applescript.h"

#include "core/process.h"
#include "core/utf8.h"

namespace tovarek {

Result<std::string> run_osascript(const std::string& script, Notices* notices, ChildStreams streams) {
    // The script is one argument of its own: no shell ever reads it.
    auto output = run_child({"osascript", "-e", script}, streams,
                            {.limit = child_limit_for_text(script.size()), .notices = notices});
    if (!output) {
        Error error = output.error();
        if (refused_for_automation(error.message)) error.kind = ErrorKind::refused;
        return error;
    }
    return decode_utf8_lossy(*output);
}

bool refused_for_automation(std::string_view failure) {
    // osascript writes "... (-1743)" at the end of its message; the status is 1.
    return failure.find("(-1743)") != std::string_view::npos;
}

}  // namespace tovarek
