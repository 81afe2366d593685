#include "presence/discovery.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <thread>
#include <variant>

#include "protocol/json.h"
#include "presence/addresses.h"

namespace tovarek {
namespace {

constexpr std::size_t receive_buffer_bytes = 2048;

bool member_is(const json::Value& object, std::string_view name, std::string_view expected) {
    const json::Value* value = object.member(name);
    return value != nullptr && value->type == json::Value::Type::string && value->text == expected;
}

// Without reuse options, so that a second agent on this machine does not share the port.
UdpSocket bind_any_interface(std::uint16_t port) {
    UdpSocket socket(open_socket(AF_INET, SOCK_DGRAM));
    if (socket.fd() < 0) return socket;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    if (::bind(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return UdpSocket(-1);
    return socket;
}

// Waits until a datagram can be read (true) or stop_signal becomes readable (false).
bool wait_for_datagram(const UdpSocket& socket, const Fd& stop_signal) {
    for (;;) {
        std::array<pollfd, 2> ready{pollfd{socket.fd(), POLLIN, 0}, pollfd{stop_signal.get(), POLLIN, 0}};
        if (::poll(ready.data(), ready.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (ready[1].revents != 0) return false;
        if (ready[0].revents != 0) return true;
    }
}

// Every failure here is silent: a request that cannot be answered is simply not answered.
void answer_requests(const UdpSocket& socket, const std::string& server_name, const Fd& stop_signal) {
    const int on = 1;
    ::setsockopt(socket.fd(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);

    std::array<char, receive_buffer_bytes> buffer;
    while (wait_for_datagram(socket, stop_signal)) {
        sockaddr_storage sender{};
        socklen_t sender_length = sizeof sender;
        // A longer datagram is cut to the buffer's size.
        const ssize_t received = ::recvfrom(socket.fd(), buffer.data(), buffer.size(), MSG_DONTWAIT,
                                            reinterpret_cast<sockaddr*>(&sender), &sender_length);
        if (received < 0) continue;
        if (!is_discovery_request(std::string_view(buffer.data(), static_cast<std::size_t>(received)))) continue;
        const auto host = local_ip_for(reinterpret_cast<const sockaddr*>(&sender), sender_length);
        if (!host) continue;
        const std::string answer = discovery_answer(*host, server_name);
        ::sendto(socket.fd(), answer.data(), answer.size(), 0, reinterpret_cast<const sockaddr*>(&sender),
                 sender_length);
    }
}

}  // namespace

UdpSocket::~UdpSocket() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {

// The stop signal's two ends: the thread watches the read end, stop() closes the write end.
Pipe stop_pipe() {
    auto pipe = open_pipe();
    if (!pipe) throw std::system_error(std::make_error_code(std::errc::too_many_files_open), pipe.error().message);
    return std::move(*pipe);
}

}  // namespace

DiscoveryResponder::DiscoveryResponder(const SharedState& state, std::uint16_t port) {
    auto pipe = stop_pipe();
    stop_signal_ = std::move(pipe.write_end);
    thread_ = std::thread([name = state.device_name, port, stopped = std::move(pipe.read_end)] {
        const UdpSocket socket = bind_any_interface(port);
        if (socket.fd() >= 0) answer_requests(socket, name, stopped);
    });
}

DiscoveryResponder::DiscoveryResponder(const SharedState& state, UdpSocket bound) {
    auto pipe = stop_pipe();
    stop_signal_ = std::move(pipe.write_end);
    thread_ = std::thread([name = state.device_name, socket = std::move(bound), stopped = std::move(pipe.read_end)] {
        answer_requests(socket, name, stopped);
    });
}

DiscoveryResponder::~DiscoveryResponder() { stop(); }

void DiscoveryResponder::stop() {
    // Closing the write end makes the read end readable (end of file) for good.
    stop_signal_.reset();
    if (thread_.joinable()) thread_.join();
}

bool is_discovery_request(std::string_view datagram) {
    const auto parsed = json::parse(datagram);
    const auto* value = std::get_if<json::Value>(&parsed);
    return value != nullptr && value->type == json::Value::Type::object && member_is(*value, "type", "discover") &&
           member_is(*value, "protocol", "brisolde_v1");
}

std::string discovery_answer(std::string_view host, std::string_view server_name) {
    std::string out = "{\"host\":";
    json::append_quoted(out, host);
    out += ",\"port\":" + std::to_string(websocket_port) + ",\"serverName\":";
    json::append_quoted(out, server_name);
    out += ",\"type\":\"discover_response\"}";
    return out;
}

}  // namespace tovarek
