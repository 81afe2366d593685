// The accept loop and the connection handler on a loopback port, driven by a Beast client,
// with the recording platform fake standing in for input synthesis. The phone "Pixel" is
// allowed; asking the user is tested in pairing_test.cpp.
#include <gtest/gtest.h>

#include <utility>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include "integration/phone_link.h"

namespace tovarek {
namespace {

using namespace testing;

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
                                                            event(Kind::click, Button::middle), released_handle}}));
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
                              {event(Kind::press, Button::left), event(Kind::release, Button::left), released_handle}}));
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
    EXPECT_EQ(sessions(), (std::vector<std::vector<Event>>{{released_handle}}));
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
                            {event(Kind::press, Button::left), event(Kind::release, Button::left), released_handle},
                            {event(Kind::click, Button::right), released_handle}}));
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
        // Each button's last message was "down": the worker lets go of all three as the phone goes.
        for (const Button button : {Button::left, Button::middle, Button::right}) {
            expected.push_back(event(Kind::release, button));
        }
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
    input_handles_ = false;
    StderrCapture stderr_capture;
    auto& phone = connect();
    // The worker starts with the pairing and ends at once; the hello may or may not
    // reach it before it has gone.
    EXPECT_EQ(phone.ask(hello), connected);
    const std::string failed = "Failed creating event source\n";
    const std::string send_failed = "input queue send failed: channel closed\n";
    ASSERT_TRUE(eventually([&] { return stderr_capture.text().find(failed) != std::string::npos; }))
        << stderr_capture.text();
    const std::string before = stderr_capture.text();
    EXPECT_TRUE(before == failed || before == failed + send_failed || before == send_failed + failed) << before;

    phone.send(button_message("left", "click"));
    EXPECT_TRUE(phone.ask("{").starts_with(invalid_prefix));
    EXPECT_EQ(stderr_capture.text(), before + send_failed);
    EXPECT_TRUE(platform::fake::events().empty());
}

TEST(RunServer, TakenPortEndsTheServerWithTheBindErrorAndLeavesItNotReady) {
    asio::io_context runtime;
    // The wildcard address, bound without reuse options and not listening: the server's bind of
    // 0.0.0.0 fails on every system (macOS lets SO_REUSEADDR share a port held on 127.0.0.1 alone),
    // and nothing on the network can connect to it meanwhile.
    tcp::acceptor taken(runtime);
    taken.open(tcp::v4());
    taken.bind({asio::ip::address_v4::any(), 0});

    SharedState state("Studio Mac", {});
    std::optional<error_code> result;
    asio::co_spawn(runtime, run_server(state, std::make_shared<InputWorkers>(), taken.local_endpoint().port()), [&result](std::exception_ptr, error_code ec) { result = ec; });
    runtime.run_for(deadline);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, asio::error::address_in_use);
    EXPECT_FALSE(state.server_ready->get());
}

}  // namespace
}  // namespace tovarek
