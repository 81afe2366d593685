// Linux: no permission of the system's own to ask for. Whether input can be posted is the input
// route's answer.
#include "platform/permissions.h"

namespace tovarek::platform {

// The screencapture helper reads the root window, which every X client may do.
bool screen_capture_allowed() { return true; }
void open_screen_recording_settings() {}
void ask_for_screen_capture_permission() {}

// X11 and Wayland ask no permission of their own that a build could lose. No Linux route has a
// permission pane to open: the route works, or the portal asks by itself.
void ask_for_input_permission() {}
void remember_permission_allowed(Permission) {}
bool permission_allowed_to_other_build(Permission) { return false; }
void open_accessibility_settings() {}

// Scripts run through the agent's own osascript helper, which needs no permission.
void open_automation_settings() {}

}  // namespace tovarek::platform
