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

}  // namespace tovarek
