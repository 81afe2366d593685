#pragma once

#include <utility>

#include "core/result.h"

namespace tovarek {

// Owns one file descriptor and closes it.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.release();
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset();

private:
    int fd_ = -1;
};

struct Pipe {
    Fd read_end;
    Fd write_end;
};

// A pipe whose two ends are close-on-exec, so that no child started meanwhile by another
// thread holds an end open.
Result<Pipe> open_pipe();

// The two below are POSIX only: Windows sockets are not descriptors (descriptors_windows.cpp).

// socket(2), close-on-exec from the start where the system can (SOCK_CLOEXEC). -1 and errno
// on failure.
int open_socket(int domain, int type);

// Raises this process's limit on open descriptors to the most the system allows it (its hard
// limit), so that the many connections a crowded network brings do not starve a real phone;
// the old limit stays when the system refuses.
void raise_descriptor_limit();

// accept(2) on a listening socket: the connection comes close-on-exec and non-blocking, at
// once where the system can (accept4). -1 and errno on failure.
int accept_connection(int listener);

}  // namespace tovarek
