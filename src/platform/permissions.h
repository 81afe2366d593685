#pragma once

// The permissions a system asks of the agent beyond posting input (which the input route
// answers), and the settings where the user grants them. Asked from the window's thread only,
// unless said otherwise.

namespace tovarek::platform {

// The permissions that macOS grants per build of the agent: it ties each to the code signature
// of the build it was given to.
enum class Permission { input, screen_capture };

// Asks the system to show its own request for the input permission (macOS: the Accessibility
// prompt, which also puts the agent into that list with its switch). Called by the window once
// at start while the permission is missing. Nothing where no permission is needed.
void ask_for_input_permission();

// Remembers that this build has the permission (macOS: in the agent's preferences), so that a
// later build can tell that it was allowed before. Nothing on Linux.
void remember_permission_allowed(Permission permission);

// Whether the permission was allowed to another build of the agent than this one: after an
// update or a rebuild the system's list can still show the switch on while this build is not
// allowed. Always false on Linux.
bool permission_allowed_to_other_build(Permission permission);

// Shows the user where the input permission is granted. Returns once the helper exited.
void open_accessibility_settings();

// Whether screenshots the agent takes show other applications' windows (macOS Screen Recording;
// without it a capture holds only the wallpaper). Always true on Linux.
bool screen_capture_allowed();

// Shows the user where screen capture is granted. Returns once the helper exited.
void open_screen_recording_settings();

// Called before each screenshot, from an input worker: the first time in a run while screen
// capture is not allowed, macOS asks the user for Screen Recording (which also puts the agent
// into that list). Nothing on Linux.
void ask_for_screen_capture_permission();

// Shows the user where the agent is allowed to control other applications (macOS: Privacy &
// Security > Automation). Returns once the helper exited; nothing on Linux.
void open_automation_settings();

}  // namespace tovarek::platform
