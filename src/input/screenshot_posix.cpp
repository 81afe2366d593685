// POSIX: the screenshot's file made with O_EXCL; the home folder from HOME or the user database.
#include "input/screenshot.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "core/utf8.h"

namespace tovarek {

namespace fs = std::filesystem;

namespace {

// Far more than a second's worth of screenshots; past it something else is wrong.
constexpr int most_copies = 100;

bool usable_home(const char* path) {
    return path != nullptr && path[0] == '/' && is_valid_utf8(path);
}

}  // namespace

Result<fs::path> reserve_screenshot_file(const fs::path& folder, const std::tm& local_time) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return Error{"Could not create " + folder.string() + ": " + error.message()};
    for (int copy = 1; copy <= most_copies; ++copy) {
        const fs::path path = folder / screenshot_name(local_time, copy);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) return Error{"Could not create " + path.string() + ": " + std::strerror(errno)};
    }
    return Error{"Too many screenshots in one second in " + folder.string()};
}

std::optional<std::string> home_directory(const char* home_variable) {
    if (usable_home(home_variable)) return std::string(home_variable);
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        usable_home(found->pw_dir)) {
        return std::string(found->pw_dir);
    }
    return std::nullopt;
}

}  // namespace tovarek
