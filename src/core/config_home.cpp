#include "core/config_home.h"

#include <cstdlib>

namespace tovarek {

namespace {

std::optional<std::filesystem::path> config_from_environment() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/') return config;
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> xdg_config_home() {
    if (auto config = config_from_environment()) return config;
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        return std::filesystem::path(home) / ".config";
    }
    return std::nullopt;
}

std::filesystem::path xdg_config_home(const std::filesystem::path& home) {
    return config_from_environment().value_or(home / ".config");
}

std::optional<std::filesystem::path> config_folder() {
    const char* home = std::getenv("HOME");
#if defined(__APPLE__)
    if (home == nullptr || *home != '/') return std::nullopt;
    return std::filesystem::path(home) / "Library" / "Application Support" / "Tovarek";
#else
    (void)home;
    const auto config = xdg_config_home();
    if (!config) return std::nullopt;
    return *config / "tovarek";
#endif
}

}  // namespace tovarek
