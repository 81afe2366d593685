#pragma once

// The folders the agent uses on Windows, from the system's known folders.

#include <filesystem>

#include "core/result.h"

namespace tovarek::windows {

// %APPDATA%\Tovarek, where the phones file lives: made when missing, with an access list that
// lets this user alone in (nothing inherited from above), so that no other account of the
// machine reads the device keys.
Result<std::filesystem::path> private_data_folder();

// The Screenshots folder inside Pictures (where Win+PrtScn puts them); it may not exist yet.
Result<std::filesystem::path> screenshots_folder();

// The system's font folder (C:\Windows\Fonts).
Result<std::filesystem::path> fonts_folder();

}  // namespace tovarek::windows
