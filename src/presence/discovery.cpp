#include "presence/discovery.h"

#include <array>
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

// Every failure here is silent: a request that cannot be answered is simply not answered.
void answer_requests(const UdpSocket& socket, const std::string& server_name, const udp::StopSignal& stop_signal) {
    udp::allow_broadcast(socket.fd());
    std::array<char, receive_buffer_bytes> buffer;
    while (stop_signal.wait_for_datagram(socket.fd())) {
        udp::Peer sender;
        // A longer datagram is cut to the buffer's size.
        const auto received = udp::receive(socket.fd(), buffer.data(), buffer.size(), sender);
        if (!received) continue;
        if (!is_discovery_request(std::string_view(buffer.data(), *received))) continue;
        const auto host = local_ip_for(sender.get(), sender.length);
        if (!host) continue;
        udp::send(socket.fd(), discovery_answer(*host, server_name), sender);
    }
}

}  // namespace

UdpSocket::~UdpSocket() { udp::close(fd_); }

DiscoveryResponder::DiscoveryResponder(const SharedState& state, std::uint16_t port)
    : stop_signal_(std::make_shared<udp::StopSignal>()) {
    thread_ = std::thread([name = state.device_name, port, stopped = stop_signal_] {
        const UdpSocket socket(udp::bind_any_interface(port));
        if (socket.fd() != udp::no_socket) answer_requests(socket, name, *stopped);
    });
}

DiscoveryResponder::DiscoveryResponder(const SharedState& state, UdpSocket bound)
    : stop_signal_(std::make_shared<udp::StopSignal>()) {
    thread_ = std::thread([name = state.device_name, socket = std::move(bound), stopped = stop_signal_] {
        answer_requests(socket, name, *stopped);
    });
}

DiscoveryResponder::~DiscoveryResponder() { stop(); }

void DiscoveryResponder::stop() {
    if (stop_signal_) stop_signal_->raise();
    if (thread_.joinable()) thread_.join();
}

bool is_discovery_request(std::string_view datagram) {
    const auto value = json::parse(datagram);
    return value && value->type == json::Value::Type::object && member_is(*value, "type", "discover") &&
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
