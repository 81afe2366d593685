#include "phones.h"

#include <utility>  // Boost 1.74's asio headers need it first under GCC 12

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace bench {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

struct Phone {
    asio::io_context context;
    websocket::stream<tcp::socket> ws{context};
    beast::flat_buffer buffer;
};

void PhoneDeleter::operator()(Phone* phone) const { delete phone; }

PhoneHandle connect_phone(std::uint16_t port) {
    PhoneHandle phone(new Phone);
    try {
        auto& socket = beast::get_lowest_layer(phone->ws);
        socket.connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port));
        socket.set_option(tcp::no_delay(true));
        phone->ws.handshake("127.0.0.1:" + std::to_string(port), "/");
        phone->ws.text(true);
    } catch (const boost::system::system_error& error) {
        throw std::runtime_error(error.what());
    }
    return phone;
}

void send_text(Phone& phone, std::string_view text) {
    try {
        phone.ws.write(asio::buffer(text.data(), text.size()));
    } catch (const boost::system::system_error& error) {
        throw std::runtime_error(error.what());
    }
}

void send_text_frames(Phone& phone, const std::vector<std::string>& texts) {
    std::string wire;
    std::uint32_t key = 0x5a3c96e1;
    for (const auto& text : texts) {
        wire.push_back(static_cast<char>(0x81));  // final text frame
        const std::size_t n = text.size();
        if (n < 126) {
            wire.push_back(static_cast<char>(0x80 | n));
        } else if (n <= 0xffff) {
            wire.push_back(static_cast<char>(0x80 | 126));
            wire.push_back(static_cast<char>(n >> 8));
            wire.push_back(static_cast<char>(n & 0xff));
        } else {
            throw std::runtime_error("frame too long for a batch");
        }
        key = key * 1664525 + 1013904223;  // any mask will do; it only has to be there
        const char mask[4] = {static_cast<char>(key >> 24), static_cast<char>(key >> 16), static_cast<char>(key >> 8),
                              static_cast<char>(key)};
        wire.append(mask, 4);
        for (std::size_t i = 0; i < n; ++i) wire.push_back(static_cast<char>(text[i] ^ mask[i % 4]));
    }
    try {
        asio::write(phone.ws.next_layer(), asio::buffer(wire));
    } catch (const boost::system::system_error& error) {
        throw std::runtime_error(error.what());
    }
}

std::optional<std::string> receive_text(Phone& phone, int timeout_ms) {
    // Blocking reads cannot time out; run one asynchronous read for at most the timeout.
    boost::system::error_code result = asio::error::would_block;
    phone.buffer.clear();
    phone.ws.async_read(phone.buffer, [&](boost::system::error_code ec, std::size_t) { result = ec; });
    phone.context.restart();
    phone.context.run_for(std::chrono::milliseconds(timeout_ms));
    if (result == asio::error::would_block) {
        // Cancelling a WebSocket read leaves the stream unusable: close it.
        beast::get_lowest_layer(phone.ws).close();
        phone.context.restart();
        phone.context.run();
        throw std::runtime_error("no reply in time");
    }
    if (result) throw std::runtime_error(result.message());
    return beast::buffers_to_string(phone.buffer.data());
}

namespace {

// The user's part: Return on the agent's prompt. Sent to the window itself, held while a frame
// begins (the toolkit reads keys at frame start). The title names a waiting phone.
// xdotool types into a focused window with XTest (server timestamps) and into any other with
// XSendEvent (timestamp 0); GLFW drops a press older than the last one it took of that key, so
// once an XTest Return had reached the window, no sent one would count again (as when the
// bench's observer takes the focus later). The window is therefore never typed into focused.
void approve_in_window() {
    std::system("w=$(xdotool search --onlyvisible --name '^Tovarek( |$)' 2>/dev/null | head -n1); "
                "[ -n \"$w\" ] || exit 0; "
                "[ \"$(xdotool getwindowfocus 2>/dev/null)\" = \"$w\" ] && "
                "xdotool windowfocus --sync \"$(xwininfo -root | awk '/Window id/ {print $4}')\"; "
                "xdotool keydown --window \"$w\" Return sleep 0.15 keyup --window \"$w\" Return");
}

}  // namespace

bool say_hello(Phone& phone, std::string_view device_name, int timeout_ms) {
    send_text(phone, std::string(R"({"type":"hello","device_name":")") + std::string(device_name) + "\"}");
    // A phone new to this run of the agent waits for the user: allow it when no answer comes at once.
    std::atomic<bool> answered{false};
    // Pressed again until answered: the window may not be up yet when the hello arrives.
    std::thread approver([&answered] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        while (!answered) {
            approve_in_window();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    bool connected = false;
    try {
        const auto reply = receive_text(phone, timeout_ms);
        connected = reply && reply->find("\"type\":\"connected\"") != std::string::npos;
    } catch (const std::runtime_error&) {
    }
    answered = true;
    approver.join();
    return connected;
}

void close_phone(Phone& phone) {
    auto& socket = beast::get_lowest_layer(phone.ws);
    if (!socket.is_open()) return;
    boost::system::error_code ignored;
    phone.ws.async_close(websocket::close_code::normal, [](boost::system::error_code) {});
    phone.context.restart();
    phone.context.run_for(std::chrono::milliseconds(500));
    socket.close(ignored);
    phone.context.restart();
    phone.context.run_for(std::chrono::milliseconds(100));
}

struct EchoServer {
    asio::io_context context;
    tcp::acceptor acceptor{context, tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0)};
    std::thread thread;
};

void EchoServerDeleter::operator()(EchoServer* server) const {
    boost::system::error_code ignored;
    server->acceptor.close(ignored);
    if (server->thread.joinable()) server->thread.join();
    delete server;
}

EchoServerHandle start_echo_server() {
    EchoServerHandle server(new EchoServer);
    server->thread = std::thread([s = server.get()] {
        try {
            tcp::socket socket = s->acceptor.accept();
            socket.set_option(tcp::no_delay(true));
            websocket::stream<tcp::socket> ws(std::move(socket));
            ws.accept();
            beast::flat_buffer buffer;
            for (;;) {
                ws.read(buffer);
                ws.text(ws.got_text());
                ws.write(buffer.data());
                buffer.clear();
            }
        } catch (const boost::system::system_error&) {
            // The client went away or the acceptor was closed: the echo is over.
        }
    });
    return server;
}

std::uint16_t echo_port(const EchoServer& server) { return server.acceptor.local_endpoint().port(); }

struct FrameServer {
    asio::io_context context;
    tcp::acceptor acceptor{context, tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0)};
    std::thread thread;
};

void FrameServerDeleter::operator()(FrameServer* server) const {
    boost::system::error_code ignored;
    server->acceptor.close(ignored);
    if (server->thread.joinable()) server->thread.join();
    delete server;
}

FrameServerHandle start_frame_server(std::function<void(std::string_view)> on_frame) {
    FrameServerHandle server(new FrameServer);
    server->thread = std::thread([s = server.get(), on_frame = std::move(on_frame)] {
        try {
            tcp::socket socket = s->acceptor.accept();
            socket.set_option(tcp::no_delay(true));
            websocket::stream<tcp::socket> ws(std::move(socket));
            ws.accept();
            beast::flat_buffer buffer;
            for (;;) {
                ws.read(buffer);
                const auto data = buffer.cdata();
                on_frame(std::string_view(static_cast<const char*>(data.data()), data.size()));
                buffer.clear();
            }
        } catch (const boost::system::system_error&) {
            // The phone went away or the server is being stopped.
        }
    });
    return server;
}

std::uint16_t frame_port(const FrameServer& server) { return server.acceptor.local_endpoint().port(); }

}  // namespace bench
