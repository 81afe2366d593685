#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "core/result.h"

namespace tovarek {

// "Screenshot 2026-12-17 10-31-05.png" for the first copy; " (2)", " (3)"... before ".png" for
// the later ones taken within the same second.
std::string screenshot_name(const std::tm& local_time, int copy);

// Makes folder if it is missing and creates an empty file in it under the first screenshot name
// that is not taken, so that two screenshots in the same second, even from two phones at once,
// never write over each other or over a file the user has. Returns the file's path.
Result<std::filesystem::path> reserve_screenshot_file(const std::filesystem::path& folder, const std::tm& local_time);

// The user's home: HOME when it names an absolute folder in valid UTF-8, else the home folder the
// system's user database gives (USERPROFILE on Windows); nothing when neither does. Never a relative path, which would
// put files wherever the agent was started (inside the app bundle on macOS).
std::optional<std::string> home_directory(const char* home_variable);

}  // namespace tovarek
