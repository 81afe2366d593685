#include "link/connection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include <boost/asio/buffer.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket.hpp>

#include "core/log.h"
#include "input/sender.h"
#include "protocol/protocol.h"

namespace tovarek {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using boost::system::error_code;

// Larger messages end the connection with a read failure.
constexpr std::size_t max_message_bytes = 64 * 1024 * 1024;

enum class Pairing { waiting_for_hello, waiting_for_user, paired, declined };

// Wakes the coroutines of one strand that wait on it. A notify with nobody waiting is
// lost, so a waiter checks its condition first; on one strand nothing comes between.
class Signal {
public:
    explicit Signal(const asio::any_io_executor& strand) : timer_(strand, asio::steady_timer::time_point::max()) {}

    asio::awaitable<void> wait() {
        error_code cancelled;
        co_await timer_.async_wait(asio::redirect_error(asio::use_awaitable, cancelled));
    }

    // Cancelling leaves the expiry at "never", so the next wait waits again.
    void notify() { timer_.cancel(); }

private:
    asio::steady_timer timer_;
};

// One connection, shared by the coroutine that reads and, while the user is asked, the
// one that waits for the answer. Both run on the connection's strand.
struct Session {
    Session(asio::ip::tcp::socket socket, SharedState shared, const asio::any_io_executor& strand)
        : ws(std::move(socket)), state(std::move(shared)), write_done(strand), verdict_ready(strand) {}

    websocket::stream<beast::tcp_stream> ws;
    SharedState state;
    std::string ip;
    // Started once the phone is allowed: a connection the user has not let in costs no thread.
    std::optional<InputSender> sender;
    Pairing pairing = Pairing::waiting_for_hello;
    // While the user is asked: the request, and the hello to queue once the phone is allowed.
    std::uint64_t request = 0;
    std::optional<ClientMessage> waiting_hello;
    bool reading_ended = false;
    // Beast takes one write at a time, and both coroutines write.
    bool writing = false;
    Signal write_done;
    Signal verdict_ready;
};

asio::awaitable<void> take_write_turn(Session& s) {
    while (s.writing) co_await s.write_done.wait();
    s.writing = true;
}

// Gives the write turn back when the writer is done, whichever way it leaves.
struct WriteTurn {
    explicit WriteTurn(Session& session) : s(session) {}
    WriteTurn(const WriteTurn&) = delete;
    ~WriteTurn() {
        s.writing = false;
        s.write_done.notify();
    }
    Session& s;
};

// Once reading has stopped, the user's answer has nobody to go to.
struct EndOfReading {
    explicit EndOfReading(Session& session) : s(session) {}
    EndOfReading(const EndOfReading&) = delete;
    ~EndOfReading() {
        s.reading_ended = true;
        if (s.pairing == Pairing::waiting_for_user) s.state.approvals->withdraw(s.request);
        s.verdict_ready.notify();
    }
    Session& s;
};

asio::awaitable<error_code> send(Session& s, const std::string& text) {
    error_code ec;
    s.ws.text(true);
    co_await s.ws.async_write(asio::buffer(text), asio::redirect_error(asio::use_awaitable, ec));
    co_return ec;
}

void queue(InputSender& sender, ClientMessage message) {
    if (const auto sent = sender.send(std::move(message)); !sent) {
        log_error("input queue send failed: " + sent.error().message);
    }
}

// Lets the phone's input through, starting its worker; false when the worker cannot start.
bool pair(Session& s, ClientMessage hello) {
    if (!s.sender) {
        try {
            s.sender.emplace();
        } catch (const std::system_error& error) {
            log_error(std::string("failed to spawn thread: ") + error.what());
            return false;
        }
    }
    s.pairing = Pairing::paired;
    queue(*s.sender, std::move(hello));
    return true;
}

// Waits for the user's answer about this connection's phone and tells the phone.
asio::awaitable<void> await_verdict(std::shared_ptr<Session> session) {
    Session& s = *session;
    auto verdict = Verdict::pending;
    while (!s.reading_ended && (verdict = s.state.approvals->take_verdict(s.request)) == Verdict::pending) {
        co_await s.verdict_ready.wait();
    }
    if (s.reading_ended) co_return;

    co_await take_write_turn(s);
    const WriteTurn turn{s};
    if (s.reading_ended) co_return;
    error_code ec;
    if (verdict == Verdict::allowed) {
        auto hello = std::move(*s.waiting_hello);
        s.waiting_hello.reset();
        if (!pair(s, std::move(hello))) {
            // Dropped without a reply; the reading fails and ends.
            beast::get_lowest_layer(s.ws).close();
            co_return;
        }
        ec = co_await send(s, connected_reply(s.state.device_name));
    } else {
        s.pairing = Pairing::declined;
        s.waiting_hello.reset();
        ec = co_await send(s, error_reply("Connection declined"));
        // The reading sees the phone's answering close as the end of the stream.
        if (!ec) co_await s.ws.async_close(websocket::close_code::normal, asio::redirect_error(asio::use_awaitable, ec));
    }
    if (ec) beast::get_lowest_layer(s.ws).close();
}

// The news of the user's answer, brought from the window's thread to the connection's strand.
Approvals::Wake wake_on(const asio::any_io_executor& strand, const std::shared_ptr<Session>& session) {
    return [strand, weak = std::weak_ptr<Session>(session)] {
        asio::post(strand, [weak] {
            if (const auto s = weak.lock()) s->verdict_ready.notify();
        });
    };
}

struct Step {
    enum class Then { read_on, drop };
    std::optional<std::string> reply;
    Then then = Then::read_on;
};

// Acts on one text frame: the reply that is due, if any.
Step act_on_text(std::string_view text, const std::shared_ptr<Session>& session, const asio::any_io_executor& strand) {
    Session& s = *session;
    auto decoded = parse_client_message(text);
    if (!decoded) return {error_reply("Invalid message: " + decoded.error().message)};
    auto& message = *decoded;
    const auto* hello = std::get_if<ClientMessage::Hello>(&message.kind);
    switch (s.pairing) {
    case Pairing::paired: {
        const bool is_hello = hello != nullptr;
        queue(*s.sender, std::move(message));
        if (is_hello) return {connected_reply(s.state.device_name)};
        return {};
    }
    case Pairing::declined:
        return {};  // the connection is closing
    case Pairing::waiting_for_user:
        if (hello) return {};  // the user has been asked already
        return {error_reply("Connect first")};
    case Pairing::waiting_for_hello:
        break;
    }
    if (!hello) return {error_reply("Connect first")};

    const auto asked = s.state.approvals->ask(Phone{s.ip, hello->device_name}, wake_on(strand, session));
    if (asked.verdict == Verdict::allowed) {
        if (!pair(s, std::move(message))) return {std::nullopt, Step::Then::drop};
        return {connected_reply(s.state.device_name)};
    }
    s.pairing = Pairing::waiting_for_user;
    s.request = asked.id;
    s.waiting_hello = std::move(message);
    asio::co_spawn(strand, await_verdict(session), asio::detached);
    return {};
}

}  // namespace

asio::awaitable<void> handle_connection(asio::ip::tcp::socket socket, SharedState state, HandshakeSlot slot,
                                        LinkLimits limits) {
    const auto strand = co_await asio::this_coro::executor;
    error_code ec;
    const auto remote = socket.remote_endpoint(ec);
    const auto session = std::make_shared<Session>(std::move(socket), std::move(state), strand);
    Session& s = *session;
    if (!ec) s.ip = remote.address().to_string();

    // No idle limit once connected: a phone may stay silent as long as it likes.
    s.ws.set_option(websocket::stream_base::timeout{limits.handshake_timeout, websocket::stream_base::none(), false});
    s.ws.read_message_max(max_message_bytes);
    co_await s.ws.async_accept(asio::redirect_error(asio::use_awaitable, ec));
    slot.release();
    if (ec) co_return;

    const EndOfReading end_of_reading{s};
    beast::flat_buffer buffer;
    for (;;) {
        buffer.clear();
        // A close from the phone ends the read with websocket::error::closed; Beast has
        // already answered it. Text frames that are not UTF-8 fail the read as well.
        co_await s.ws.async_read(buffer, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;
        if (!s.ws.got_text()) continue;

        const auto data = buffer.cdata();
        const std::string_view text(static_cast<const char*>(data.data()), data.size());
        const auto step = act_on_text(text, session, strand);
        if (step.then == Step::Then::drop) co_return;
        if (!step.reply) continue;
        co_await take_write_turn(s);
        const WriteTurn turn{s};
        if (s.pairing == Pairing::declined) continue;
        if (co_await send(s, *step.reply)) co_return;
    }
}

}  // namespace tovarek
