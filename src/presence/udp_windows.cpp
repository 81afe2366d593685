// Windows: the discovery socket, waited on with WSAEventSelect beside the stop signal's event.
#include "presence/udp.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <system_error>

#include "presence/windows/winsock.h"

namespace tovarek::udp {

Handle bind_any_interface(std::uint16_t port) {
    windows::start_winsock();
    const SOCKET socket = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET) return no_socket;
    // Without it Windows lets another program bind the same port too.
    const BOOL exclusive = TRUE;
    ::setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::closesocket(socket);
        return no_socket;
    }
    return static_cast<Handle>(socket);
}

void close(Handle socket) {
    if (socket != no_socket) ::closesocket(static_cast<SOCKET>(socket));
}

void allow_broadcast(Handle socket) {
    const BOOL on = TRUE;
    ::setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on);
}

std::optional<std::size_t> receive(Handle socket, char* buffer, std::size_t size, Peer& from) {
    // Never waits: the wait below leaves the socket non-blocking (WSAEventSelect makes it so).
    u_long non_blocking = 1;
    ::ioctlsocket(static_cast<SOCKET>(socket), FIONBIO, &non_blocking);
    int length = static_cast<int>(from.address.size());
    const int received = ::recvfrom(static_cast<SOCKET>(socket), buffer, static_cast<int>(size), 0,
                                    reinterpret_cast<sockaddr*>(from.address.data()), &length);
    // A datagram longer than the buffer comes cut, with WSAEMSGSIZE, as elsewhere.
    if (received < 0 && ::WSAGetLastError() == WSAEMSGSIZE) {
        from.length = static_cast<std::size_t>(length);
        return size;
    }
    if (received < 0) return std::nullopt;
    from.length = static_cast<std::size_t>(length);
    return static_cast<std::size_t>(received);
}

void send(Handle socket, std::string_view datagram, const Peer& to) {
    ::sendto(static_cast<SOCKET>(socket), datagram.data(), static_cast<int>(datagram.size()), 0, to.get(),
             static_cast<int>(to.length));
}

StopSignal::StopSignal() {
    const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);  // manual reset: stays raised
    if (event == nullptr) {
        throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), "stop event");
    }
    first_ = reinterpret_cast<std::intptr_t>(event);
}

StopSignal::~StopSignal() { ::CloseHandle(reinterpret_cast<HANDLE>(first_)); }

void StopSignal::raise() { ::SetEvent(reinterpret_cast<HANDLE>(first_)); }

bool StopSignal::wait_for_datagram(Handle socket) const {
    const auto s = static_cast<SOCKET>(socket);
    const WSAEVENT readable = ::WSACreateEvent();
    if (readable == WSA_INVALID_EVENT) return false;
    bool ready = false;
    if (::WSAEventSelect(s, readable, FD_READ) == 0) {
        // A datagram that came before the selection does not set the event: asked for here.
        u_long waiting = 0;
        if (::ioctlsocket(s, FIONREAD, &waiting) == 0 && waiting > 0) {
            ready = true;
        } else {
            const HANDLE events[2] = {reinterpret_cast<HANDLE>(first_), readable};
            ready = ::WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1;
        }
        ::WSAEventSelect(s, nullptr, 0);
    }
    ::WSACloseEvent(readable);
    // Raised meanwhile: stop rather than answer.
    if (::WaitForSingleObject(reinterpret_cast<HANDLE>(first_), 0) == WAIT_OBJECT_0) return false;
    return ready;
}

}  // namespace tovarek::udp
