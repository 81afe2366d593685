#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// One phone: a WebSocket client connection to 127.0.0.1 with Nagle off, as a phone app
// sending small frames would have it. Boost.Beast stays inside phones.cpp.
struct Phone;
struct PhoneDeleter {
    void operator()(Phone* phone) const;
};
using PhoneHandle = std::unique_ptr<Phone, PhoneDeleter>;

// Connects and completes the WebSocket handshake. Throws std::runtime_error on failure
// (for example while nothing listens on the port yet).
PhoneHandle connect_phone(std::uint16_t port);

// Sends one text frame; blocks until the kernel has it. Throws on failure.
void send_text(Phone& phone, std::string_view text);

// Sends several text frames with one write (masked as a client's frames are), as a phone's
// frames arrive when its network stack coalesces them. Throws on failure.
void send_text_frames(Phone& phone, const std::vector<std::string>& texts);

// The next text frame, or nothing when none arrives within timeout_ms. Throws on a closed connection.
std::optional<std::string> receive_text(Phone& phone, int timeout_ms);

// Says hello and waits for the connected reply; false when none came within timeout_ms.
bool say_hello(Phone& phone, std::string_view device_name, int timeout_ms);

// Closes the connection with a WebSocket close handshake (bounded by a short wait).
void close_phone(Phone& phone);

// A WebSocket echo server on an ephemeral 127.0.0.1 port, serving one connection on its
// own thread: the loopback floor under any WebSocket server.
struct EchoServer;
struct EchoServerDeleter {
    void operator()(EchoServer* server) const;
};
using EchoServerHandle = std::unique_ptr<EchoServer, EchoServerDeleter>;

EchoServerHandle start_echo_server();
std::uint16_t echo_port(const EchoServer& server);

// A server that reads one phone's frames on an ephemeral 127.0.0.1 port and hands each frame's
// text to on_frame on its one thread, before it reads the next: no queue, no second thread.
// Answers nothing. Like the echo server it serves exactly one phone, which must connect and close
// before the handle is destroyed.
struct FrameServer;
struct FrameServerDeleter {
    void operator()(FrameServer* server) const;
};
using FrameServerHandle = std::unique_ptr<FrameServer, FrameServerDeleter>;

FrameServerHandle start_frame_server(std::function<void(std::string_view)> on_frame);
std::uint16_t frame_port(const FrameServer& server);

}  // namespace bench
