#pragma once

// What the agent takes from the system it runs on at start, and where the user's files go.

#include <string>

namespace tovarek::platform {

// Makes the agent's own helper programs findable (Linux: appends libexec/tovarek beside the
// binary to the end of PATH) and reads what the input workers need from the main thread (macOS:
// the double-click interval). Called once at start on the main thread, before any other thread.
void prepare_environment();

// Where screenshots go for the user whose home folder is home (an absolute path): the XDG
// pictures folder on Linux ($XDG_CONFIG_HOME/user-dirs.dirs, else ~/Pictures), the Desktop on
// macOS, as the system's own screenshots do. It may not exist yet.
std::string screenshot_folder(const std::string& home);

}  // namespace tovarek::platform
