// macOS and Linux alike (POSIX): the per-user single-instance lock.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "core/runtime_folder.h"
#include "platform/instance_lock.h"

namespace tovarek::platform {

struct InstanceLock {
    int fd = -1;
    int listener = -1;  // where later starts ask for the window; -1 when it could not be made
    std::string socket_path;
};

void InstanceLockDeleter::operator()(InstanceLock* lock) const {
    if (lock->listener >= 0) {
        ::close(lock->listener);
        ::unlink(lock->socket_path.c_str());
    }
    ::close(lock->fd);  // closing the last descriptor of the file releases the lock
    delete lock;
}

namespace {

// In the user's runtime folder: the session's, or a private one of ours (core/runtime_folder.h).
Result<std::filesystem::path> lock_path() { return TRY(runtime_folder()) / "tovarek.lock"; }

// Beside the lock.
Result<std::filesystem::path> socket_path() { return TRY(runtime_folder()) / "tovarek.sock"; }

// An address for path; nothing when it is too long for one.
std::optional<sockaddr_un> socket_address(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof(address.sun_path)) return std::nullopt;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

int new_socket() {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd >= 0) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return fd;
}

// The lock's holder listens beside it. Best effort: without the socket a later start only says
// that an agent runs. A socket file left by an agent that died is ours to replace, since we hold
// the lock; one that another user owns in a shared folder cannot be removed, and then bind fails.
void listen_for_show_requests(InstanceLock& lock) {
    const auto found = socket_path();
    if (!found) return;
    const auto& path = *found;
    const auto address = socket_address(path);
    if (!address) return;
    const int fd = new_socket();
    if (fd < 0) return;
    ::unlink(path.c_str());
    // Only this user may connect: the socket file is created without rights for anyone else.
    // The umask is the process's, but this runs at start before any other thread.
    const mode_t previous = ::umask(0077);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0;
    ::umask(previous);
    if (!bound || ::listen(fd, 4) != 0) {
        ::close(fd);
        return;
    }
    lock.listener = fd;
    lock.socket_path = path.string();
}

Error failure(const std::filesystem::path& path, const char* what, int error) {
    return Error{path.string() + ": " + what + ": " + std::strerror(error)};
}

}  // namespace

Result<InstanceLockPtr> lock_single_instance() {
    const auto path = TRY(lock_path());
    // No link is followed: in a shared temporary directory another user could plant one.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return failure(path, "cannot open the lock file", errno);
    InstanceLockPtr lock(new InstanceLock{fd, -1, {}});

    // A file that another user owns says nothing about this user's agents.
    struct stat info {};
    if (::fstat(fd, &info) != 0) return failure(path, "cannot read the lock file", errno);
    if (info.st_uid != ::getuid()) return Error{path.string() + ": the lock file belongs to another user"};

    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        listen_for_show_requests(*lock);
        return lock;
    }
    if (errno == EWOULDBLOCK) return InstanceLockPtr();
    return failure(path, "cannot lock the lock file", errno);
}

bool ask_running_instance_to_show() {
    const auto path = socket_path();
    if (!path) return false;
    const auto address = socket_address(*path);
    if (!address) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    // The connection itself is the request: the running agent may accept and close it before
    // the byte arrives, and that broken pipe must not end this process with SIGPIPE.
#if defined(SO_NOSIGPIPE)
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof(on));
#endif
#if defined(MSG_NOSIGNAL)
    const int flags = MSG_NOSIGNAL;
#else
    const int flags = 0;
#endif
    const bool asked = ::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0;
    // The byte makes the request plain to anyone reading a trace.
    if (asked) (void)::send(fd, "s", 1, flags);
    ::close(fd);
    return asked;
}

bool take_show_requests(InstanceLock& lock) {
    if (lock.listener < 0) return false;
    bool asked = false;
    for (int fd; (fd = ::accept(lock.listener, nullptr, nullptr)) >= 0;) {
        ::close(fd);
        asked = true;
    }
    return asked;
}

}  // namespace tovarek::platform
