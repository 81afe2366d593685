// The accept loop and the connection handler on a loopback port, driven by a Beast client,
// with the recording platform fake standing in for input synthesis.
#include <gtest/gtest.h>

#include <utility>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include "core/shared_state.h"
#include "fake/fake_platform.h"
#include "integration/support.h"
#include "link/server.h"

namespace tovarek {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::ip::tcp;
using boost::system::error_code;
using platform::Button;
using platform::fake::Event;
using Kind = Event::Kind;

tcp::endpoint loopback(std::uint16_t port) { return {asio::ip::make_address_v4("127.0.0.1"), port}; }

const std::string connected = R"({"serverName":"Studio Mac","type":"connected"})";
const std::string connect_first = R"({"message":"Connect first","type":"error"})";
const std::string invalid_prefix = R"({"message":"Invalid message: )";
const std::string hello = R"({"type":"hello","device_name":"Pixel"})";

std::string button_message(const char* button, const char* action) {
    return std::string(R"({"type":"mouse_button","button":")") + button + R"(","action":")" + action + "\"}";
}

Event event(Kind kind, Button button = Button::left) { return {0, kind, 0, 0, button}; }

// What the worker records when its connection has ended: held buttons let go, handle released.
const Event released_held = event(Kind::release_held);
const Event released_handle = event(Kind::released_handle);

// The recorded events of each input handle (one per connection), in order of the handles'
// first events, with the handle ids blanked so that sessions compare by content.
std::vector<std::vector<Event>> sessions() {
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

std::size_t ended_sessions() {
    const auto all = platform::fake::events();
    return static_cast<std::size_t>(
        std::count_if(all.begin(), all.end(), [](const Event& e) { return e.kind == Kind::released_handle; }));
}

enum class Frame { text, binary };

// A phone on its own client io_context; every operation waits for its result with a deadline.
class PhoneClient {
public:
    explicit PhoneClient(std::uint16_t port) : ws_(io_) {
        ws_.next_layer().connect(loopback(port));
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
        return beast::buffers_to_string(buffer.data());
    }

    std::string ask(std::string_view payload) {
        send(payload);
        return receive();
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

private:
    template <typename Start>
    error_code await(Start start) {
        std::optional<error_code> result;
        start([&result](error_code ec, auto&&...) { result = ec; });
        io_.restart();
        io_.run_for(testing::deadline);
        if (result) return *result;
        ADD_FAILURE() << "the server did not answer before the deadline";
        drop();
        io_.restart();
        io_.run();
        return asio::error::timed_out;
    }

    asio::io_context io_;
    beast::websocket::stream<tcp::socket> ws_;
};

// The accept loop on 127.0.0.1 with an ephemeral port, run by two runtime threads.
class PhoneLink : public ::testing::Test {
protected:
    PhoneLink() {
        platform::fake::reset();
        tcp::acceptor listener(*runtime_, loopback(0));
        port_ = listener.local_endpoint().port();
        asio::co_spawn(*runtime_, accept_phones(state_, std::move(listener)), asio::detached);
        for (int i = 0; i < 2; ++i) pool_.emplace_back([this] { runtime_->run(); });
    }

    ~PhoneLink() override {
        for (auto& phone : phones_) phone->drop();
        runtime_->stop();
        for (auto& thread : pool_) thread.join();
        runtime_.reset();
        // The workers end by themselves; wait for them so that the next test records alone.
        EXPECT_TRUE(testing::eventually([this] { return ended_sessions() >= workers_; }));
    }

    PhoneClient& connect() {
        ++workers_;
        return *phones_.emplace_back(std::make_unique<PhoneClient>(port_));
    }

    // Waits until n connections have ended and released their input handles.
    void expect_ended(std::size_t n) {
        EXPECT_TRUE(testing::eventually([n] { return ended_sessions() >= n; })) << "sessions still running";
    }

    SharedState state_{"Studio Mac", {}};
    std::unique_ptr<asio::io_context> runtime_ = std::make_unique<asio::io_context>(2);
    std::uint16_t port_ = 0;
    std::size_t workers_ = 0;
    std::vector<std::thread> pool_;
    std::vector<std::unique_ptr<PhoneClient>> phones_;
};

TEST_F(PhoneLink, HelloIsAnsweredWithTheConnectedReply) {
    auto& phone = connect();
    EXPECT_EQ(phone.ask(hello), connected);
    EXPECT_EQ(phone.ask(R"({"type":"hello","deviceName":"Pixel"})"), connected);
    EXPECT_TRUE(state_.server_ready->get());
}

TEST_F(PhoneLink, InputBeforeHelloIsRefusedAndNotPerformed) {
    auto& phone = connect();
    EXPECT_EQ(phone.ask(button_message("left", "click")), connect_first);
    EXPECT_EQ(phone.ask(hello), connected);
    phone.send(button_message("right", "click"));
    // A second hello is answered again; the input after it goes to the same worker.
    EXPECT_EQ(phone.ask(hello), connected);
    phone.send(button_message("middle", "click"));
    phone.close();
    expect_ended(1);
    EXPECT_EQ(sessions(), (std::vector<std::vector<Event>>{{event(Kind::click, Button::right),
                                                            event(Kind::click, Button::middle), released_held,
                                                            released_handle}}));
}

TEST_F(PhoneLink, UndecodableTextIsAnsweredAndTheConnectionGoesOn) {
    auto& phone = connect();
    const std::string frames[] = {
        "not json",
        R"({"type":"hello")",
        R"({"type":"mouse_button","button":"Left","action":"click"})",
        R"({"type":"hello","device_name":"Pixel"} {})",
        "",
    };
    for (const auto& frame : frames) {
        const std::string reply = phone.ask(frame);
        EXPECT_TRUE(reply.starts_with(invalid_prefix)) << frame << " -> " << reply;
        EXPECT_TRUE(reply.ends_with(R"(","type":"error"})")) << frame << " -> " << reply;
    }
    EXPECT_EQ(phone.ask(hello), connected);
    phone.send(button_message("left", "down"));
    EXPECT_TRUE(phone.ask("{").starts_with(invalid_prefix));
    phone.close();
    expect_ended(1);
    EXPECT_EQ(sessions(), (std::vector<std::vector<Event>>{
                              {event(Kind::press, Button::left), released_held, released_handle}}));
}

TEST_F(PhoneLink, BinaryFramesAreNeitherAnsweredNorPerformed) {
    auto& phone = connect();
    phone.send(hello, Frame::binary);
    // Replies come in order: the first one belongs to the text frame after the binary one.
    EXPECT_EQ(phone.ask(button_message("left", "click")), connect_first);
    EXPECT_EQ(phone.ask(hello), connected);
    phone.send(button_message("right", "click"), Frame::binary);
    EXPECT_TRUE(phone.ask("{").starts_with(invalid_prefix));
    phone.close();
    expect_ended(1);
    EXPECT_EQ(sessions(), (std::vector<std::vector<Event>>{{released_held, released_handle}}));
}

TEST_F(PhoneLink, TwoPhonesHaveTheirOwnPairingAndTheirOwnWorker) {
    auto& first = connect();
    auto& second = connect();
    EXPECT_EQ(first.ask(hello), connected);
    EXPECT_EQ(second.ask(button_message("left", "click")), connect_first);
    first.send(button_message("left", "down"));
    EXPECT_EQ(second.ask(hello), connected);
    second.send(button_message("right", "click"));
    first.send(button_message("left", "up"));
    first.close();
    second.close();
    expect_ended(2);

    auto recorded = sessions();
    std::sort(recorded.begin(), recorded.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    EXPECT_EQ(recorded, (std::vector<std::vector<Event>>{
                            {event(Kind::press, Button::left), event(Kind::release, Button::left), released_held,
                             released_handle},
                            {event(Kind::click, Button::right), released_held, released_handle}}));
}

enum class Ending { close_frame, tcp_drop };

TEST_F(PhoneLink, QueuedInputIsPerformedInOrderAfterTheConnectionEnds) {
    const char* buttons[] = {"left", "right", "middle"};
    const Button platform_buttons[] = {Button::left, Button::right, Button::middle};
    const char* actions[] = {"down", "up", "click"};
    const Kind kinds[] = {Kind::press, Kind::release, Kind::click};

    std::size_t connections = 0;
    for (const auto ending : {Ending::close_frame, Ending::tcp_drop}) {
        SCOPED_TRACE(ending == Ending::close_frame ? "close frame" : "tcp drop");
        auto& phone = connect();
        EXPECT_EQ(phone.ask(hello), connected);
        std::vector<Event> expected;
        for (int i = 0; i < 300; ++i) {
            phone.send(button_message(buttons[i % 3], actions[(i / 3) % 3]));
            expected.push_back(event(kinds[(i / 3) % 3], platform_buttons[i % 3]));
        }
        if (ending == Ending::close_frame) {
            phone.close();
        } else {
            phone.drop();
        }
        expect_ended(++connections);
        expected.push_back(released_held);
        expected.push_back(released_handle);
        const auto recorded = sessions();
        ASSERT_EQ(recorded.size(), connections);
        EXPECT_EQ(recorded.back(), expected);
    }
}

TEST_F(PhoneLink, MessagesUpTo64MiBAreReadAndLargerOnesEndTheConnection) {
    auto& phone = connect();
    EXPECT_EQ(phone.ask(std::string(20 * 1024 * 1024, ' ') + hello), connected);
    // The write itself may fail once the server gives up on the message.
    phone.try_send(std::string(64 * 1024 * 1024 + 1, ' '));
    EXPECT_TRUE(phone.receive().starts_with("<")) << "the connection should have ended";
}

TEST_F(PhoneLink, SilentTcpConnectionsDoNotHoldUpTheServer) {
    asio::io_context client;
    tcp::socket silent(client);
    silent.connect(loopback(port_));
    EXPECT_EQ(connect().ask(hello), connected);
    silent.close();

    tcp::socket brief(client);
    brief.connect(loopback(port_));
    brief.close();
    EXPECT_EQ(connect().ask(hello), connected);
}

TEST_F(PhoneLink, WithoutAnEventSourceTheConnectionStillAnswers) {
    platform::fake::set_creation_fails(true);
    testing::StderrCapture stderr_capture;
    auto& phone = connect();
    workers_ = 0;  // the worker ends at once, without a handle
    ASSERT_TRUE(testing::eventually([&] { return stderr_capture.text() == "Failed creating event source\n"; }))
        << stderr_capture.text();

    EXPECT_EQ(phone.ask(hello), connected);
    EXPECT_EQ(stderr_capture.text(), "Failed creating event source\ninput queue send failed: channel closed\n");
    phone.send(button_message("left", "click"));
    EXPECT_TRUE(phone.ask("{").starts_with(invalid_prefix));
    EXPECT_EQ(stderr_capture.text(),
              "Failed creating event source\ninput queue send failed: channel closed\n"
              "input queue send failed: channel closed\n");
    EXPECT_TRUE(platform::fake::events().empty());
}

TEST(RunServer, TakenPortEndsTheServerWithTheBindErrorAndLeavesItNotReady) {
    asio::io_context runtime;
    const tcp::acceptor taken(runtime, loopback(0));
    // Discovery gets a taken port too: its thread ends silently instead of staying bound.
    asio::ip::udp::socket taken_discovery(runtime, {asio::ip::make_address_v4("127.0.0.1"), 0});

    SharedState state("Studio Mac", {});
    const ServerPorts ports{taken.local_endpoint().port(), taken_discovery.local_endpoint().port()};
    std::optional<error_code> result;
    asio::co_spawn(runtime, run_server(state, ports), [&result](std::exception_ptr, error_code ec) { result = ec; });
    runtime.run_for(testing::deadline);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, asio::error::address_in_use);
    EXPECT_FALSE(state.server_ready->get());
}

}  // namespace
}  // namespace tovarek
