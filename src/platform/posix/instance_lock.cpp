// macOS and Linux alike (POSIX): the per-user single-instance lock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/platform.h"

namespace tovarek::platform {

struct InstanceLock {
    int fd = -1;
};

void InstanceLockDeleter::operator()(InstanceLock* lock) const {
    ::close(lock->fd);  // closing the last descriptor of the file releases the lock
    delete lock;
}

namespace {

// The user's runtime directory when the session has one; otherwise the temporary directory,
// with the user id in the name so that users do not share one lock.
std::filesystem::path lock_path() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') return std::filesystem::path(runtime) / "tovarek.lock";
    std::error_code ignored;
    std::filesystem::path temp = std::filesystem::temp_directory_path(ignored);
    if (temp.empty()) temp = "/tmp";
    return temp / ("tovarek-" + std::to_string(::getuid()) + ".lock");
}

Error failure(const std::filesystem::path& path, const char* what, int error) {
    return Error{path.string() + ": " + what + ": " + std::strerror(error)};
}

}  // namespace

Result<InstanceLockPtr> lock_single_instance() {
    const auto path = lock_path();
    // No link is followed: in a shared temporary directory another user could plant one.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return failure(path, "cannot open the lock file", errno);
    InstanceLockPtr lock(new InstanceLock{fd});

    // A file that another user owns says nothing about this user's agents.
    struct stat info {};
    if (::fstat(fd, &info) != 0) return failure(path, "cannot read the lock file", errno);
    if (info.st_uid != ::getuid()) return Error{path.string() + ": the lock file belongs to another user"};

    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return lock;
    if (errno == EWOULDBLOCK) return InstanceLockPtr();
    return failure(path, "cannot lock the lock file", errno);
}

}  // namespace tovarek::platform
