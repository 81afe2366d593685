#include "core/config_home.h"

#include <cstdlib>

namespace tovarek {

std::optional<std::filesystem::path> xdg_config_home() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/') return config;
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        return std::filesystem::path(home) / ".config";
    }
    return std::nullopt;
}

}  // namespace tovarek
