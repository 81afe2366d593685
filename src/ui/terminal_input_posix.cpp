#include "ui/terminal_input.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace tovarek {

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

void discard_typed(int fd) { ::tcflush(fd, TCIFLUSH); }

std::optional<long> read_within(int fd, char* buffer, std::size_t size, int ms) {
    pollfd wanted{.fd = fd, .events = POLLIN, .revents = 0};
    if (::poll(&wanted, 1, ms) <= 0) return std::nullopt;
    return static_cast<long>(::read(fd, buffer, size));
}

}  // namespace tovarek
