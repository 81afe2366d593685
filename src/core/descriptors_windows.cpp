// Windows: descriptors are the C runtime's; sockets are not descriptors there, so open_socket and
// accept_connection are POSIX only (Asio and the discovery socket make their own).
#include "core/descriptors.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace tovarek {

// Windows has no per-process limit on sockets to raise.
void raise_descriptor_limit() {}

void Fd::reset() {
    if (fd_ >= 0) ::_close(fd_);
    fd_ = -1;
}

Result<Pipe> open_pipe() {
    int fds[2];
    // Not inherited: no child started meanwhile holds an end open.
    if (::_pipe(fds, 4096, _O_BINARY | _O_NOINHERIT) != 0) return Error{std::string("pipe: ") + std::strerror(errno)};
    return Pipe{Fd(fds[0]), Fd(fds[1])};
}

}  // namespace tovarek
