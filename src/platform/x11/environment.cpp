// Linux (X11): process environment.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/platform.h"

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

}  // namespace tovarek::platform
