#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "core/shared_state.h"
#include "presence/udp.h"

namespace tovarek {

// A UDP socket that closes itself.
class UdpSocket {
public:
    explicit UdpSocket(udp::Handle fd) : fd_(fd) {}
    UdpSocket(UdpSocket&& other) noexcept : fd_(std::exchange(other.fd_, udp::no_socket)) {}
    UdpSocket& operator=(UdpSocket&&) = delete;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    ~UdpSocket();

    udp::Handle fd() const { return fd_; }

private:
    udp::Handle fd_ = udp::no_socket;
};

// The discovery thread and its owner: the thread binds UDP 0.0.0.0:port and answers
// discovery requests until stop(); it ends silently at once when the port cannot be bound.
class DiscoveryResponder {
public:
    // Starts the thread and returns at once. Throws std::system_error when the thread cannot
    // be started.
    explicit DiscoveryResponder(const SharedState& state, std::uint16_t port = discovery_port);
    // The same on a socket that is already bound (tests bind 127.0.0.1 on an ephemeral port).
    DiscoveryResponder(const SharedState& state, UdpSocket bound);
    ~DiscoveryResponder();
    DiscoveryResponder(const DiscoveryResponder&) = delete;
    DiscoveryResponder& operator=(const DiscoveryResponder&) = delete;

    // Ends the thread and waits for it. Safe to call more than once.
    void stop();

private:
    // Raised once, by stop(); the thread waits on it beside the socket.
    std::shared_ptr<udp::StopSignal> stop_signal_;
    std::thread thread_;
};

// Whether a datagram is a discovery request: one JSON value, only white space after it,
// an object whose "type" is the string "discover" and whose "protocol" is the string
// "brisolde_v1". Other members are ignored.
bool is_discovery_request(std::string_view datagram);

// The compact answer: {"host":"<host>","port":38475,"serverName":"<name>","type":"discover_response"}.
// host is the address through which the requester reaches this machine.
std::string discovery_answer(std::string_view host, std::string_view server_name);

}  // namespace tovarek
