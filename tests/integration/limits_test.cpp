// What clients that never become phones may cost: the handshake's time limit and bound,
// text that is not UTF-8, and an accept loop that outlives running out of descriptors.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio/write.hpp>

#include "integration/phone_link.h"

namespace tovarek {
namespace {

using namespace testing;
using namespace std::chrono_literals;
namespace websocket = beast::websocket;

// A TCP client that never speaks WebSocket on its own.
class SilentClient {
public:
    explicit SilentClient(std::uint16_t port) : socket_(io_) { socket_.connect(loopback(port)); }

    void send(std::string_view bytes) { asio::write(socket_, asio::buffer(bytes)); }

    // Whether the server ends the connection before the deadline.
    bool closed_by_server() {
        char byte = 0;
        const auto ec = await_on(io_, socket_, [&](auto handler) { socket_.async_read_some(asio::buffer(&byte, 1), handler); });
        return ec == asio::error::eof || ec == asio::error::connection_reset;
    }

    void close() { socket_.close(); }

private:
    asio::io_context io_;
    tcp::socket socket_;
};

// The WebSocket handshake's error on a new connection; success is dropped at once.
error_code handshake_error(std::uint16_t port) {
    asio::io_context io;
    websocket::stream<tcp::socket> ws(io);
    error_code ec;
    ws.next_layer().connect(loopback(port), ec);
    if (ec) return ec;
    return await_on(io, ws, [&](auto handler) { ws.async_handshake("127.0.0.1", "/", handler); });
}

class ShortHandshake : public PhoneLink {
protected:
    ShortHandshake() : PhoneLink(LinkLimits{300ms, 256}) {}
};

TEST_F(ShortHandshake, ConnectionsThatDoNotFinishTheHandshakeInTimeAreDropped) {
    auto& phone = connect();
    EXPECT_EQ(phone.ask(hello), connected);
    SilentClient silent(port_);
    SilentClient unfinished(port_);
    unfinished.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n");
    // A browser asking for the page is held to the same limit.
    SilentClient unfinished_page(port_);
    unfinished_page.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    EXPECT_TRUE(silent.closed_by_server());
    EXPECT_TRUE(unfinished.closed_by_server());
    EXPECT_TRUE(unfinished_page.closed_by_server());
    // Once let in there is no time limit: the phone, older than both, still speaks.
    EXPECT_EQ(phone.ask(hello), connected);
}

class FewHandshakes : public PhoneLink {
protected:
    FewHandshakes() : PhoneLink(LinkLimits{10s, 3}) {}
};

TEST_F(FewHandshakes, ConnectionsBeyondTheBoundAreClosedAtOnceWhilePairedPhonesCarryOn) {
    auto& phone = connect();
    EXPECT_EQ(phone.ask(hello), connected);
    std::vector<std::unique_ptr<SilentClient>> silent;
    for (int i = 0; i < 3; ++i) silent.push_back(std::make_unique<SilentClient>(port_));
    // Accepted in order, so the three hold every place by now.
    SilentClient beyond(port_);
    EXPECT_TRUE(beyond.closed_by_server());
    EXPECT_TRUE(handshake_error(port_));

    phone.send(button_message("left", "click"));
    EXPECT_EQ(phone.ask(hello), connected);

    // A place is freed when a handshake ends.
    silent.front()->close();
    EXPECT_TRUE(eventually([&] { return !handshake_error(port_); }));
    phone.close();
    expect_ended(1);
    EXPECT_EQ(sessions(), (std::vector<std::vector<Event>>{
                              {event(Kind::click, Button::left), released_handle}}));
}

enum class Paired { no, yes };

TEST_F(PhoneLink, TextThatIsNotUtf8EndsTheConnection) {
    const std::string_view payloads[] = {
        "\xff",
        "{\"type\":\"text_input\",\"text\":\"\xc3\"}",  // cut short
        "\xc0\xaf",                                     // overlong
        "\xed\xa0\x80",                                 // a surrogate
        "\xf4\x90\x80\x80",                             // beyond U+10FFFF
    };
    for (const auto paired : {Paired::no, Paired::yes}) {
        for (const auto payload : payloads) {
            SCOPED_TRACE(::testing::Message() << (paired == Paired::yes ? "paired " : "") << payload.size());
            auto& phone = connect();
            if (paired == Paired::yes) {
                EXPECT_EQ(phone.ask(hello), connected);
            }
            // Well-formed UTF-8 that is not JSON only gets an answer.
            EXPECT_TRUE(phone.ask("\xc3\xa9").starts_with(invalid_prefix));
            phone.try_send(payload);
            EXPECT_TRUE(phone.receive().starts_with("<")) << "the connection should have ended";
            EXPECT_EQ(phone.close_code(), websocket::close_code::bad_payload);
        }
    }
}

// The soft limit on open descriptors, for the object's life.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t soft) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = soft;
        EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

private:
    rlimit saved_{};
};

int lowest_free_descriptor() {
    const int fd = ::dup(STDIN_FILENO);
    ::close(fd);
    return fd;
}

TEST(AcceptLoop, RunningOutOfDescriptorsPausesAcceptingInsteadOfEndingIt) {
#if defined(__SANITIZE_ADDRESS__)
    // UBSan, built in beside ASan, checks virtual calls through a pipe it opens on the
    // spot, which fails with no descriptor left; the plain and TSan builds run this.
    GTEST_SKIP() << "not with UBSan";
#endif
    platform::fake::reset();
    SharedState state("Studio Mac", {});
    state.phones->remember_address({"127.0.0.1", "Pixel"});
    asio::io_context runtime;
    tcp::acceptor listener(runtime, loopback(0));
    const auto port = listener.local_endpoint().port();
    std::optional<error_code> ended;
    asio::co_spawn(runtime, accept_phones(state, std::make_shared<InputWorkers>(), std::move(listener)),
                   [&ended](std::exception_ptr, error_code ec) { ended = ec; });
    runtime.poll();

    // The client's descriptor exists before the limit; the agent has none left to accept with.
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(client, 0);
    {
        const DescriptorLimit none_left(static_cast<rlim_t>(lowest_free_descriptor()));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        runtime.run_for(500ms);
        EXPECT_FALSE(ended) << "the accept loop ended: " << ended->message();
    }

    // With descriptors to spare again, the waiting connection is taken.
    std::thread runner([&runtime] { runtime.run(); });
    {
        PhoneClient phone(port, client);
        EXPECT_EQ(phone.ask(hello), connected);
        phone.close();
    }
    EXPECT_TRUE(eventually([] { return ended_sessions() == 1; }));
    runtime.stop();
    runner.join();
}

}  // namespace
}  // namespace tovarek
