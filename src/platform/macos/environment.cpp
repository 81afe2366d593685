// macOS: process environment.
#include "platform/platform.h"

namespace tovarek::platform {

// osascript, screencapture, ifconfig and open are the system's own, in /usr/bin, /usr/sbin and
// /sbin, which are on the search path even of an application started from the Finder.
void prepare_environment() {}

// Keys go through the system's own osascript, which needs no state kept between scripts.
std::optional<bool> perform_key_script(const std::string&) { return std::nullopt; }

}  // namespace tovarek::platform
