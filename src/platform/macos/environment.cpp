// macOS: process environment.
#include "platform/platform.h"

namespace tovarek::platform {

// osascript, screencapture, ifconfig and open are the system's own, in /usr/bin, /usr/sbin and
// /sbin, which are on the search path even of an application started from the Finder.
void prepare_environment() {}

}  // namespace tovarek::platform
