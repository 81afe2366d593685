#include "core/descriptors.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace tovarek {

void raise_descriptor_limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    // macOS refuses an unlimited soft limit; 10240 (its OPEN_MAX) is what it takes then.
    constexpr rlim_t most_macos_takes = 10240;
    if (::setrlimit(RLIMIT_NOFILE, &raised) != 0 && limit.rlim_cur < most_macos_takes) {
        raised.rlim_cur = most_macos_takes;
        (void)::setrlimit(RLIMIT_NOFILE, &raised);
    }
}

void Fd::reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

Result<Pipe> open_pipe() {
    int fds[2];
#if TOVAREK_HAVE_PIPE2
    if (::pipe2(fds, O_CLOEXEC) != 0) return Error{std::string("pipe: ") + std::strerror(errno)};
#else
    // No pipe2 (macOS): the ends are open without close-on-exec for a moment, which is why
    // children there are started with POSIX_SPAWN_CLOEXEC_DEFAULT as well.
    if (::pipe(fds) != 0) return Error{std::string("pipe: ") + std::strerror(errno)};
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
#endif
    return Pipe{Fd(fds[0]), Fd(fds[1])};
}

}  // namespace tovarek

namespace tovarek {

// Without SOCK_CLOEXEC (macOS) the flags are set a moment after the descriptor exists; children
// there are started with POSIX_SPAWN_CLOEXEC_DEFAULT, which covers that moment.
int open_socket(int domain, int type) {
#ifdef SOCK_CLOEXEC
    return ::socket(domain, type | SOCK_CLOEXEC, 0);
#else
    const int fd = ::socket(domain, type, 0);
    if (fd >= 0) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
#endif
}

int accept_connection(int listener) {
#ifdef SOCK_CLOEXEC
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
#else
    const int fd = ::accept(listener, nullptr, nullptr);
    if (fd >= 0) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return fd;
#endif
}

}  // namespace tovarek
