#include "link/connection.h"

#include <algorithm>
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

#include "core/crypto.h"
#include "core/log.h"
#include "input/sender.h"
#include "link/handshake.h"
#include "link/pairing.h"
#include "protocol/protocol.h"

namespace tovarek {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using boost::system::error_code;

// Larger messages, and larger single frames, end the connection with a read failure.
constexpr std::size_t max_message_bytes = 64 * 1024 * 1024;
constexpr std::size_t max_frame_bytes = 16 * 1024 * 1024;
// How much of a message one read takes at most.
constexpr std::size_t read_chunk_bytes = 1024 * 1024;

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

// The connection's challenge for a device key. Without the system's random source there is
// none, and phones with keys are asked like any other.
std::string fresh_nonce() {
    try {
        return random_hex(16);
    } catch (const std::exception& error) {
        log_error(error.what());
        return {};
    }
}

// One connection, shared by the coroutine that reads and, while the user is asked, the
// one that waits for the answer. Both run on the connection's strand.
struct Session {
    Session(asio::ip::tcp::socket socket, SharedState shared, std::shared_ptr<InputWorkers> input_workers,
            std::string peer_address, const asio::any_io_executor& strand)
        : ws(std::move(socket)),
          state(std::move(shared)),
          workers(std::move(input_workers)),
          pairing(std::move(peer_address), state.device_name, Trust{state.pairing_secret, state.phones},
                  fresh_nonce()),
          write_done(strand),
          verdict_ready(strand) {}

    websocket::stream<beast::tcp_stream> ws;
    SharedState state;
    std::shared_ptr<InputWorkers> workers;
    Pairing pairing;
    // Started once the phone is allowed: a connection the user has not let in costs no thread.
    std::optional<InputSender> sender;
    // While the user is asked: the question, so that it can be withdrawn.
    std::uint64_t request = 0;
    // Once let in: its place in the window's list of connected phones.
    std::optional<std::uint64_t> listed;
    bool reading_ended = false;
    // Set once the closing handshake has begun: nothing more is written.
    bool closing = false;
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
        if (s.pairing.on_close().withdraw_question) s.state.approvals->withdraw(s.request);
        if (s.listed) s.state.connected->remove(*s.listed);
        s.verdict_ready.notify();
    }
    Session& s;
};

// Whether the connection goes on after its share of the pairing actions.
enum class NextStep { go_on, drop_connection };

// Starts the phone's input worker once it is let in; a worker that cannot start drops the
// connection.
NextStep start_worker(Session& s) {
    if (s.sender) return NextStep::go_on;
    try {
        s.sender.emplace(s.workers->start());
    } catch (const std::system_error& error) {
        log_error(std::string("failed to spawn thread: ") + error.what());
        return NextStep::drop_connection;
    }
    return NextStep::go_on;
}

void queue(Session& s, ClientMessage message) {
    if (const auto sent = s.sender->send(std::move(message)); !sent) {
        log_error("input queue send failed: " + sent.error().message);
    }
}

asio::awaitable<void> await_verdict(std::shared_ptr<Session> session);
asio::awaitable<void> disconnect(std::shared_ptr<Session> session);

// The window's Disconnect, brought from the window's thread to the connection's strand.
ConnectedPhones::Disconnect disconnect_on(const asio::any_io_executor& strand, const std::shared_ptr<Session>& session) {
    return [strand, weak = std::weak_ptr<Session>(session)] {
        asio::post(strand, [strand, weak] {
            if (auto s = weak.lock()) asio::co_spawn(strand, disconnect(std::move(s)), asio::detached);
        });
    };
}

// The news of the user's answer, brought from the window's thread to the connection's strand.
Approvals::Wake wake_on(const asio::any_io_executor& strand, const std::shared_ptr<Session>& session) {
    return [strand, weak = std::weak_ptr<Session>(session)] {
        asio::post(strand, [weak] {
            if (const auto s = weak.lock()) s->verdict_ready.notify();
        });
    };
}

// Carries out what needs no write: asking the user (an answer known at once is fed back to
// the pairing rules), withdrawing the question, queueing input. Leaves the reply and the
// close in actions for the writer.
NextStep settle(const std::shared_ptr<Session>& session, PairingActions& actions, const asio::any_io_executor& strand) {
    Session& s = *session;
    if (actions.ask_user) {
        const auto asked = s.state.approvals->ask(*actions.ask_user, wake_on(strand, session), actions.offer_remember);
        if (asked.verdict == Verdict::pending) {
            s.request = asked.id;
            asio::co_spawn(strand, await_verdict(session), asio::detached);
        } else {
            actions = s.pairing.on_verdict(asked.verdict);
        }
    }
    if (actions.withdraw_question) s.state.approvals->withdraw(s.request);
    if (actions.start_worker && start_worker(s) == NextStep::drop_connection) return NextStep::drop_connection;
    if (actions.start_worker && !s.listed && !s.reading_ended) {
        s.listed = s.state.connected->add(s.pairing.phone(), disconnect_on(strand, session));
    }
    if (actions.queue && s.sender) queue(s, std::move(*std::exchange(actions.queue, std::nullopt)));
    return NextStep::go_on;
}

// Writes the reply, then begins the closing handshake if asked. The caller holds the write
// turn. False when the connection failed.
asio::awaitable<bool> write_reply(Session& s, const PairingActions& actions) {
    if (!actions.reply || s.closing) co_return true;
    error_code ec;
    s.ws.text(true);
    co_await s.ws.async_write(asio::buffer(*actions.reply), asio::redirect_error(asio::use_awaitable, ec));
    if (!ec && actions.close) {
        s.closing = true;
        // The reading sees the phone's answering close as the end of the stream.
        co_await s.ws.async_close(websocket::close_code::normal, asio::redirect_error(asio::use_awaitable, ec));
    }
    co_return !ec;
}

// Reads one whole message into buffer, frame by frame. Beast checks read_message_max against
// the message so far plus the announced length whenever a data frame's header arrives, and
// each read_some takes at most one data frame's header; so setting the limit before each read
// to what the next frame may add refuses a frame over max_frame_bytes as its header arrives,
// as well as a message over max_message_bytes.
asio::awaitable<error_code> read_message(websocket::stream<beast::tcp_stream>& ws, beast::flat_buffer& buffer) {
    error_code ec;
    do {
        ws.read_message_max(std::min(max_message_bytes, buffer.size() + max_frame_bytes));
        co_await ws.async_read_some(buffer, read_chunk_bytes, asio::redirect_error(asio::use_awaitable, ec));
    } while (!ec && !ws.is_message_done());
    co_return ec;
}

// Waits for the user's answer about this connection's phone and tells the phone.
asio::awaitable<void> await_verdict(std::shared_ptr<Session> session) {
    Session& s = *session;
    const auto strand = co_await asio::this_coro::executor;
    auto verdict = Verdict::pending;
    while (!s.reading_ended && (verdict = s.state.approvals->take_verdict(s.request)) == Verdict::pending) {
        co_await s.verdict_ready.wait();
    }
    if (s.reading_ended) co_return;

    co_await take_write_turn(s);
    const WriteTurn turn{s};
    if (s.reading_ended) co_return;
    auto actions = s.pairing.on_verdict(verdict);
    // Dropped without a reply when the worker cannot start or the write fails; the reading
    // then fails and ends.
    if (settle(session, actions, strand) == NextStep::drop_connection || !co_await write_reply(s, actions)) {
        beast::get_lowest_layer(s.ws).close();
    }
}

// Tells the phone that the user disconnected it, then closes.
asio::awaitable<void> disconnect(std::shared_ptr<Session> session) {
    Session& s = *session;
    co_await take_write_turn(s);
    const WriteTurn turn{s};
    if (s.reading_ended) co_return;
    const auto actions = s.pairing.on_disconnect();
    if (!co_await write_reply(s, actions)) beast::get_lowest_layer(s.ws).close();
}

}  // namespace

asio::awaitable<void> handle_connection(asio::ip::tcp::socket socket, SharedState state,
                                        std::shared_ptr<InputWorkers> workers, HandshakeSlot slot, LinkLimits limits) {
    const auto strand = co_await asio::this_coro::executor;
    error_code ec;
    const auto remote = socket.remote_endpoint(ec);
    const auto session = std::make_shared<Session>(std::move(socket), std::move(state), std::move(workers),
                                                   ec ? std::string() : remote.address().to_string(), strand);
    Session& s = *session;

    s.ws.read_message_max(max_message_bytes);
    const Opening opening = co_await open_connection(s.ws, s.state.device_name, limits.handshake_timeout);
    slot.release();
    if (opening != Opening::websocket) co_return;

    const EndOfReading end_of_reading{s};
    // Each reply goes out as one frame, however long.
    s.ws.auto_fragment(false);
    beast::flat_buffer buffer;
    for (;;) {
        buffer.clear();
        // A close from the phone ends the read with websocket::error::closed; Beast has
        // already answered it. Text frames that are not UTF-8 fail the read as well.
        if (co_await read_message(s.ws, buffer)) co_return;
        if (!s.ws.got_text()) continue;

        const auto data = buffer.cdata();
        const std::string_view text(static_cast<const char*>(data.data()), data.size());
        auto actions = s.pairing.on_message(parse_client_message(text));
        if (settle(session, actions, strand) == NextStep::drop_connection) co_return;
        if (!actions.reply) continue;
        co_await take_write_turn(s);
        const WriteTurn turn{s};
        if (!co_await write_reply(s, actions)) co_return;
    }
}

}  // namespace tovarek
