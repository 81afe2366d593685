#pragma once

// The discovery socket's few calls, each system's own way (udp_posix.cpp, udp_windows.cpp).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

struct sockaddr;

namespace tovarek::udp {

// A socket: a descriptor on POSIX, a SOCKET on Windows; no_socket for none.
using Handle = std::intptr_t;
inline constexpr Handle no_socket = -1;

// A UDP socket bound to 0.0.0.0:port, without reuse options so that a second agent on this
// machine does not share the port, and not inherited by child processes. no_socket when it
// cannot be made or bound.
Handle bind_any_interface(std::uint16_t port);

void close(Handle socket);

// Lets the socket answer a request that came by broadcast.
void allow_broadcast(Handle socket);

// Where a datagram came from, as the system gives it.
struct Peer {
    alignas(8) std::array<unsigned char, 128> address{};
    std::size_t length = 0;
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(address.data()); }
};

// Takes one waiting datagram without waiting: its length (cut to size), or nothing.
std::optional<std::size_t> receive(Handle socket, char* buffer, std::size_t size, Peer& from);

// Sends datagram to peer; a failure is not reported (an unanswered request is simply not answered).
void send(Handle socket, std::string_view datagram, const Peer& to);

// What a thread waiting on a socket is stopped by, from another thread.
class StopSignal {
public:
    // Throws std::system_error when the system gives none.
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    // Every wait, now and later, returns false. Safe to call more than once.
    void raise();

    // Waits until socket has a datagram to read (true) or the signal is raised (false).
    bool wait_for_datagram(Handle socket) const;

private:
    // POSIX: the two ends of a pipe, whose write end raise() closes. Windows: an event (first).
    std::intptr_t first_ = -1;
    std::intptr_t second_ = -1;
};

}  // namespace tovarek::udp
