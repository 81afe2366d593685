// Linux (X11): process environment.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.h"

namespace tovarek::platform {

void prepare_environment() {
    // The agent's own osascript and screencapture live beside it. They go at the end of
    // PATH so that an earlier entry (a test's recording fake, a user's own) still wins.
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return;
    const auto helpers = (exe.parent_path() / TOVAREK_LIBEXEC_RELATIVE).lexically_normal();
    const char* path = std::getenv("PATH");
    std::string value = (path != nullptr && *path != '\0') ? std::string(path) + ":" : std::string();
    value += helpers.string();
    ::setenv("PATH", value.c_str(), 1);
}

namespace {

// The value of XDG_PICTURES_DIR in a user-dirs.dirs file: a line XDG_PICTURES_DIR="$HOME/Pictures"
// or with an absolute path; nothing for any other form, as xdg-user-dirs writes only these.
std::optional<std::string> pictures_entry(std::istream& file, const std::string& home) {
    constexpr std::string_view key = "XDG_PICTURES_DIR=\"";
    for (std::string line; std::getline(file, line);) {
        if (!line.starts_with(key) || !line.ends_with('"')) continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.starts_with("$HOME")) value = home + value.substr(5);
        if (value.starts_with('/') && value.find('"') == std::string::npos) return value;
    }
    return std::nullopt;
}

}  // namespace

std::string screenshot_folder(const std::string& home) {
    // The home given is the one the screenshot goes under, also where HOME itself is unusable.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::filesystem::path base = config != nullptr && config[0] == '/' ? std::filesystem::path(config)
                                                                              : std::filesystem::path(home) / ".config";
    std::ifstream file(base / "user-dirs.dirs");
    if (file) {
        if (auto entry = pictures_entry(file, home)) return *entry;
    }
    return home + "/Pictures";
}

}  // namespace tovarek::platform
