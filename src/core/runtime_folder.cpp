#include "core/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace tovarek {

Result<std::filesystem::path> private_runtime_folder(const std::filesystem::path& parent) {
    const auto folder = parent / ("tovarek-" + std::to_string(::getuid()));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return Error{"cannot make " + folder.string() + ": " + describe_errno(errno)};
    }
    struct stat info {};
    // lstat: a link planted under the name is refused, never followed.
    if (::lstat(folder.c_str(), &info) != 0) {
        return Error{"cannot look at " + folder.string() + ": " + describe_errno(errno)};
    }
    if (!S_ISDIR(info.st_mode)) return Error{folder.string() + " is not a folder", ErrorKind::refused};
    if (info.st_uid != ::getuid()) return Error{folder.string() + " belongs to another user", ErrorKind::refused};
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        return Error{"cannot make " + folder.string() + " private: " + describe_errno(errno)};
    }
    return folder;
}

Result<std::filesystem::path> runtime_folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') return std::filesystem::path(runtime);
    std::error_code ignored;
    std::filesystem::path temp = std::filesystem::temp_directory_path(ignored);
    if (temp.empty()) temp = "/tmp";
    return private_runtime_folder(temp);
}

}  // namespace tovarek
