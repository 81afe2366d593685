#pragma once

#include <filesystem>
#include <optional>

namespace tovarek {

// The user's configuration folder by the XDG base directory rules: $XDG_CONFIG_HOME when it is an
// absolute path (a relative one is ignored), else $HOME/.config. Nothing when neither gives an
// absolute path, rather than a folder relative to wherever the agent was started.
std::optional<std::filesystem::path> xdg_config_home();

// The same rule for the user whose home folder is home (an absolute path): $XDG_CONFIG_HOME when
// it is an absolute path, else home/.config.
std::filesystem::path xdg_config_home(const std::filesystem::path& home);

// The user's configuration folder for this program: $XDG_CONFIG_HOME/tovarek (or
// ~/.config/tovarek) on Linux, ~/Library/Application Support/Tovarek on macOS, %APPDATA%\Tovarek
// on Windows (config_home_windows.cpp); nothing when none of these can be found.
std::optional<std::filesystem::path> config_folder();

}  // namespace tovarek
