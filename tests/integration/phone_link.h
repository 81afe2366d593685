// The accept loop and connection handler on a loopback port, a Beast client standing in
// for the phone, and the recording platform fake standing in for input synthesis.
#pragma once

#include <gtest/gtest.h>

#include <utility>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include "core/shared_state.h"
#include "fake/fake_platform.h"
#include "input/sender.h"
#include "integration/support.h"
#include "link/server.h"

namespace tovarek::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::ip::tcp;
using boost::system::error_code;
using platform::Button;
using platform::fake::Event;
using Kind = Event::Kind;

inline tcp::endpoint loopback(std::uint16_t port) { return {asio::ip::make_address_v4("127.0.0.1"), port}; }

inline const std::string connected = R"({"serverName":"Studio Mac","type":"connected"})";
inline const std::string connect_first = R"({"message":"Connect first","type":"error"})";
inline const std::string declined = R"({"message":"Connection declined","type":"error"})";
inline const std::string invalid_prefix = R"({"message":"Invalid message: )";

// The phone the user allowed earlier in the run.
inline const std::string hello = R"({"type":"hello","device_name":"Pixel"})";

inline std::string hello_from(std::string_view device_name) {
    return R"({"type":"hello","device_name":")" + std::string(device_name) + "\"}";
}

inline std::string button_message(const char* button, const char* action) {
    return std::string(R"({"type":"mouse_button","button":")") + button + R"(","action":")" + action + "\"}";
}

inline Event event(Kind kind, Button button = Button::left) { return {0, kind, 0, 0, button}; }

// What the worker records when its connection has ended, after letting go of the buttons its
// phone still held: the device closed.
inline const Event released_handle = event(Kind::released_handle);

// The recorded events of each input handle (one per connection), in order of the handles'
// first events, with the handle ids blanked so that sessions compare by content.
inline std::vector<std::vector<Event>> sessions() {
    std::vector<int> order;
    std::map<int, std::vector<Event>> by_handle;
    for (auto e : platform::fake::events()) {
        if (!by_handle.contains(e.handle)) order.push_back(e.handle);
        const int handle = std::exchange(e.handle, 0);
        by_handle[handle].push_back(e);
    }
    std::vector<std::vector<Event>> out;
    for (const int handle : order) out.push_back(by_handle[handle]);
    return out;
}

inline std::size_t ended_sessions() {
    const auto all = platform::fake::events();
    return static_cast<std::size_t>(
        std::count_if(all.begin(), all.end(), [](const Event& e) { return e.kind == Kind::released_handle; }));
}

enum class Frame { text, binary };

// Runs one asynchronous operation on io to its end; the error, or timed_out after the deadline.
template <typename Stream, typename Start>
error_code await_on(asio::io_context& io, Stream& stream, Start start) {
    std::optional<error_code> result;
    start([&result](error_code ec, auto&&...) { result = ec; });
    io.restart();
    io.run_for(deadline);
    if (result) return *result;
    error_code ignored;
    beast::get_lowest_layer(stream).close(ignored);
    io.restart();
    io.run();
    return asio::error::timed_out;
}

// A phone on its own client io_context; every operation waits for its result with a deadline.
class PhoneClient {
public:
    // Connects to port, or takes over an already connected socket.
    explicit PhoneClient(std::uint16_t port, std::optional<int> connected_fd = std::nullopt) : ws_(io_) {
        if (connected_fd) {
            ws_.next_layer().assign(tcp::v4(), *connected_fd);
        } else {
            ws_.next_layer().connect(loopback(port));
        }
        EXPECT_FALSE(await([&](auto handler) { ws_.async_handshake("127.0.0.1", "/any/path?x=1", handler); }));
    }

    void send(std::string_view payload, Frame frame = Frame::text) { EXPECT_FALSE(try_send(payload, frame)); }

    error_code try_send(std::string_view payload, Frame frame = Frame::text) {
        ws_.text(frame == Frame::text);
        return await([&](auto handler) { ws_.async_write(asio::buffer(payload), handler); });
    }

    // The next message's text, or the read error in angle brackets.
    std::string receive() {
        beast::flat_buffer buffer;
        if (const auto ec = await([&](auto handler) { ws_.async_read(buffer, handler); })) {
            return "<" + ec.message() + ">";
        }
        std::string text = beast::buffers_to_string(buffer.data());
        if (text == connected) paired_ = true;
        return text;
    }

    std::string ask(std::string_view payload) {
        send(payload);
        return receive();
    }

    // The code of the server's close frame, once a read has ended with it.
    beast::websocket::close_code close_code() const {
        return static_cast<beast::websocket::close_code>(ws_.reason().code);
    }

    // The closing handshake.
    void close() {
        EXPECT_FALSE(await([&](auto handler) { ws_.async_close(beast::websocket::close_code::normal, handler); }));
    }

    // The TCP connection ends without a close frame.
    void drop() {
        error_code ignored;
        ws_.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
        ws_.next_layer().close(ignored);
    }

    // Whether this connection got a connected reply, and so has an input worker.
    bool paired() const { return paired_; }

private:
    template <typename Start>
    error_code await(Start start) {
        const auto ec = await_on(io_, ws_, start);
        if (ec == asio::error::timed_out) ADD_FAILURE() << "the server did not answer before the deadline";
        return ec;
    }

    asio::io_context io_;
    beast::websocket::stream<tcp::socket> ws_;
    bool paired_ = false;
};

// The accept loop on 127.0.0.1 with an ephemeral port, run by two runtime threads.
class PhoneLink : public ::testing::Test {
protected:
    explicit PhoneLink(LinkLimits limits = {}) {
        platform::fake::reset();
        allow("Pixel");
        tcp::acceptor listener(*runtime_, loopback(0));
        port_ = listener.local_endpoint().port();
        asio::co_spawn(*runtime_, accept_phones(state_, workers_, std::move(listener), limits), asio::detached);
        for (int i = 0; i < 2; ++i) pool_.emplace_back([this] { runtime_->run(); });
    }

    ~PhoneLink() override {
        for (auto& phone : phones_) phone->drop();
        runtime_->stop();
        for (auto& thread : pool_) thread.join();
        runtime_.reset();
        // The workers end by themselves; wait for them so that the next test records alone.
        const auto workers = static_cast<std::size_t>(
            std::count_if(phones_.begin(), phones_.end(), [](const auto& phone) { return phone->paired(); }));
        if (input_handles_) {
            EXPECT_TRUE(eventually([workers] { return ended_sessions() >= workers; }));
        }
    }

    PhoneClient& connect() { return *phones_.emplace_back(std::make_unique<PhoneClient>(port_)); }

    // As the user would have allowed the phone "device_name" from 127.0.0.1 earlier in this run.
    void allow(const std::string& device_name) {
        const auto asked = state_.approvals->ask({"127.0.0.1", device_name}, {});
        state_.approvals->decide(asked.id, Verdict::allowed);
    }

    // The request the window prompts for, once there is one.
    ApprovalRequest prompt() {
        std::optional<ApprovalRequest> request;
        EXPECT_TRUE(eventually([&] { return (request = state_.approvals->front()).has_value(); }))
            << "nobody asked the user";
        return request.value_or(ApprovalRequest{});
    }

    // Waits until n connections have ended and released their input handles.
    void expect_ended(std::size_t n) {
        EXPECT_TRUE(eventually([n] { return ended_sessions() >= n; })) << "sessions still running";
    }

    SharedState state_{"Studio Mac", {}};
    std::shared_ptr<InputWorkers> workers_ = std::make_shared<InputWorkers>();
    std::unique_ptr<asio::io_context> runtime_ = std::make_unique<asio::io_context>(2);
    std::uint16_t port_ = 0;
    bool input_handles_ = true;  // false when the platform cannot create them
    std::vector<std::thread> pool_;
    std::vector<std::unique_ptr<PhoneClient>> phones_;
};

}  // namespace tovarek::testing
