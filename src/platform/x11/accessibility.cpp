// Linux (X11): the input permission.
#include "platform/platform.h"

namespace tovarek::platform {

bool accessibility_trusted() { return false; }
void open_accessibility_settings() {}

}  // namespace tovarek::platform
