// POSIX: the discovery socket, and its stop signal as a pipe whose write end is closed.
#include "presence/udp.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/descriptors.h"

namespace tovarek::udp {

Handle bind_any_interface(std::uint16_t port) {
    const int fd = open_socket(AF_INET, SOCK_DGRAM);
    if (fd < 0) return no_socket;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return no_socket;
    }
    return fd;
}

void close(Handle socket) {
    if (socket >= 0) ::close(static_cast<int>(socket));
}

void allow_broadcast(Handle socket) {
    const int on = 1;
    ::setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
}

std::optional<std::size_t> receive(Handle socket, char* buffer, std::size_t size, Peer& from) {
    socklen_t length = from.address.size();
    const ssize_t received = ::recvfrom(static_cast<int>(socket), buffer, size, MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr*>(from.address.data()), &length);
    if (received < 0) return std::nullopt;
    from.length = length;
    return static_cast<std::size_t>(received);
}

void send(Handle socket, std::string_view datagram, const Peer& to) {
    ::sendto(static_cast<int>(socket), datagram.data(), datagram.size(), 0, to.get(), static_cast<socklen_t>(to.length));
}

StopSignal::StopSignal() {
    auto pipe = open_pipe();
    if (!pipe) throw std::system_error(std::make_error_code(std::errc::too_many_files_open), pipe.error().message);
    first_ = pipe->read_end.release();
    second_ = pipe->write_end.release();
}

StopSignal::~StopSignal() {
    raise();
    if (first_ >= 0) ::close(static_cast<int>(first_));
}

// Closing the write end makes the read end readable (end of file) for good.
void StopSignal::raise() {
    if (second_ >= 0) ::close(static_cast<int>(second_));
    second_ = -1;
}

bool StopSignal::wait_for_datagram(Handle socket) const {
    for (;;) {
        pollfd ready[2] = {{static_cast<int>(socket), POLLIN, 0}, {static_cast<int>(first_), POLLIN, 0}};
        if (::poll(ready, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (ready[1].revents != 0) return false;
        if (ready[0].revents != 0) return true;
    }
}

}  // namespace tovarek::udp
