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

#include "core/log.h"
#include "input/sender.h"
#include "link/handshake.h"
#include "link/page_channel.h"
#include "link/pairing.h"
#include "protocol/protocol.h"

namespace tovarek {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using boost::system::error_code;

// Larger messages, and larger single frames, end the connection with a read failure (before the
// phone is let in, max_waiting_message_bytes).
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

// How the phone speaks, decided by its first frame: text for the phone app, binary for the page's
// sealed channel. A connection never changes from one to the other.
enum class Transport { undecided, plain, opening, sealed };

// One connection, shared by the coroutine that reads and, while the user is asked, the
// one that waits for the answer. Both run on the connection's strand.
struct Session {
    Session(asio::ip::tcp::socket socket, SharedState shared, std::shared_ptr<InputWorkers> input_workers,
            std::string peer_address, WaitingSlot waiting_slot, const asio::any_io_executor& strand)
        : ws(std::move(socket)),
          state(std::move(shared)),
          workers(std::move(input_workers)),
          pairing(std::move(peer_address), state.device_name, trust()),
          slot(std::move(waiting_slot)),
          hello_deadline(strand),
          write_done(strand),
          verdict_ready(strand),
          room_ready(strand) {}

    Trust trust() const { return Trust{state.pairing_secret, state.phones, state.connected}; }

    websocket::stream<beast::tcp_stream> ws;
    SharedState state;
    std::shared_ptr<InputWorkers> workers;
    Pairing pairing;
    // Held until the phone is let in.
    WaitingSlot slot;
    asio::steady_timer hello_deadline;
    Transport transport = Transport::undecided;
    PageChannel channel;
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
    // The input queue is at its bound: nothing more is read until the worker has drained it.
    bool queue_full = false;
    Signal room_ready;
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
    const auto sent = s.sender->send(std::move(message));
    if (!sent) {
        log_error("input queue send failed: " + sent.error().message);
    } else if (*sent == QueueRoom::full) {
        s.queue_full = true;
    }
}

// Waits, reading nothing, until the worker has drained the full queue below half: the phone's
// frames wait in the socket, and TCP holds the phone back. Replies wait too, as they answer
// frames not yet read. Other connections go on: only this coroutine waits.
asio::awaitable<void> wait_for_room(const std::shared_ptr<Session>& session, const asio::any_io_executor& strand) {
    Session& s = *session;
    s.sender->when_drained([strand, weak = std::weak_ptr<Session>(session)] {
        asio::post(strand, [weak] {
            if (const auto s = weak.lock()) {
                s->queue_full = false;
                s->room_ready.notify();
            }
        });
    });
    while (s.queue_full) co_await s.room_ready.wait();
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
    if (actions.remember && s.state.phones) s.state.phones->remember(*actions.remember);
    if (actions.start_worker && start_worker(s) == NextStep::drop_connection) return NextStep::drop_connection;
    if (actions.start_worker) s.slot.release();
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
    if (s.transport == Transport::sealed) {
        // Sealed here, under the write turn, so that frames are numbered in the order they leave.
        const auto sealed = s.channel.seal(*actions.reply);
        s.ws.binary(true);
        co_await s.ws.async_write(asio::buffer(sealed), asio::redirect_error(asio::use_awaitable, ec));
    } else {
        s.ws.text(true);
        co_await s.ws.async_write(asio::buffer(*actions.reply), asio::redirect_error(asio::use_awaitable, ec));
    }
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
asio::awaitable<error_code> read_message(websocket::stream<beast::tcp_stream>& ws, beast::flat_buffer& buffer,
                                         std::size_t message_limit) {
    error_code ec;
    do {
        ws.read_message_max(std::min(message_limit, buffer.size() + max_frame_bytes));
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

// Closes the connection of a client that has not said hello in time. Cancelled once it has, or
// when the connection ends.
asio::awaitable<void> close_without_hello(std::shared_ptr<Session> session) {
    error_code ec;
    co_await session->hello_deadline.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    if (ec || session->pairing.stage() != PairingStage::waiting_for_hello) co_return;
    beast::get_lowest_layer(session->ws).close();
}

struct CancelOnExit {
    explicit CancelOnExit(asio::steady_timer& t) : timer(t) {}
    CancelOnExit(const CancelOnExit&) = delete;
    ~CancelOnExit() { timer.cancel(); }
    asio::steady_timer& timer;
};

// Writes one frame as it is, under the write turn. False when the connection failed.
asio::awaitable<bool> write_raw(Session& s, std::string_view frame, bool binary) {
    co_await take_write_turn(s);
    const WriteTurn turn{s};
    error_code ec;
    s.ws.binary(binary);
    co_await s.ws.async_write(asio::buffer(frame.data(), frame.size()), asio::redirect_error(asio::use_awaitable, ec));
    co_return !ec;
}

// What one frame from the phone comes to after its transport.
enum class FrameOutcome { text, nothing, drop };

// Takes one frame through the connection's transport: the phone app's text as it is, the page's
// channel opened and its frames unsealed into text. A frame the channel refuses drops the
// connection before anything in it is looked at.
asio::awaitable<FrameOutcome> through_transport(Session& s, std::string_view data, bool is_text, std::string& text) {
    switch (s.transport) {
    case Transport::undecided:
        if (is_text) {
            s.transport = Transport::plain;
            text = data;
            co_return FrameOutcome::text;
        } else {
            auto answer = s.channel.open(data, s.trust());
            if (!answer && answer.error().kind == ErrorKind::not_found) {
                // Said in clear, so that the page forgets the key and asks as a new phone.
                PairingActions refusal;
                refusal.reply = error_reply(answer.error().message);
                refusal.close = true;
                co_await take_write_turn(s);
                const WriteTurn turn{s};
                co_return co_await write_reply(s, refusal) ? FrameOutcome::nothing : FrameOutcome::drop;
            }
            if (!answer) co_return FrameOutcome::drop;
            s.transport = Transport::opening;
            co_return co_await write_raw(s, *answer, true) ? FrameOutcome::nothing : FrameOutcome::drop;
        }
    case Transport::plain:
        // Binary frames mean nothing in the phone app's protocol.
        if (!is_text) co_return FrameOutcome::nothing;
        text = data;
        co_return FrameOutcome::text;
    case Transport::opening: {
        if (is_text) co_return FrameOutcome::drop;
        auto proven = s.channel.confirm(data, s.trust());
        if (!proven) co_return FrameOutcome::drop;
        s.transport = Transport::sealed;
        s.pairing.on_sealed(std::move(*proven));
        co_return FrameOutcome::nothing;
    }
    case Transport::sealed: {
        // A frame in clear on a sealed channel is someone else's.
        if (is_text) co_return FrameOutcome::drop;
        auto opened = s.channel.unseal(data);
        if (!opened) co_return FrameOutcome::drop;
        text = std::move(*opened);
        co_return FrameOutcome::text;
    }
    }
    co_return FrameOutcome::drop;
}

}  // namespace

asio::awaitable<void> handle_connection(asio::ip::tcp::socket socket, SharedState state,
                                        std::shared_ptr<InputWorkers> workers, WaitingSlot slot, LinkLimits limits) {
    const auto strand = co_await asio::this_coro::executor;
    error_code ec;
    const auto remote = socket.remote_endpoint(ec);
    const auto session = std::make_shared<Session>(std::move(socket), std::move(state), std::move(workers),
                                                   ec ? std::string() : remote.address().to_string(), std::move(slot),
                                                   strand);
    Session& s = *session;
    s.hello_deadline.expires_after(limits.hello_timeout);
    const CancelOnExit stop_watching{s.hello_deadline};
    asio::co_spawn(strand, close_without_hello(session), asio::detached);

    s.ws.read_message_max(max_waiting_message_bytes);
    const Opening opening = co_await open_connection(s.ws, s.state.device_name, limits.hello_timeout);
    if (opening != Opening::websocket) co_return;

    const EndOfReading end_of_reading{s};
    // Each reply goes out as one frame, however long.
    s.ws.auto_fragment(false);
    beast::flat_buffer buffer;
    std::string text;
    for (;;) {
        buffer.clear();
        // A big message's room is given back rather than kept for the life of the connection.
        if (buffer.capacity() > read_chunk_bytes) buffer.shrink_to_fit();
        if (s.queue_full) co_await wait_for_room(session, strand);
        // A close from the phone ends the read with websocket::error::closed; Beast has
        // already answered it. Text frames that are not UTF-8 fail the read as well.
        const auto limit = s.pairing.stage() == PairingStage::paired ? max_message_bytes : max_waiting_message_bytes;
        if (co_await read_message(s.ws, buffer, limit)) co_return;

        const auto data = buffer.cdata();
        const std::string_view frame(static_cast<const char*>(data.data()), data.size());
        const auto outcome = co_await through_transport(s, frame, s.ws.got_text(), text);
        if (outcome == FrameOutcome::drop) {
            beast::get_lowest_layer(s.ws).close();
            co_return;
        }
        if (outcome == FrameOutcome::nothing) continue;
        auto actions = s.pairing.on_message(parse_client_message(text));
        if (s.pairing.stage() != PairingStage::waiting_for_hello) s.hello_deadline.cancel();
        if (settle(session, actions, strand) == NextStep::drop_connection) co_return;
        if (!actions.reply) continue;
        co_await take_write_turn(s);
        const WriteTurn turn{s};
        if (!co_await write_reply(s, actions)) co_return;
    }
}

}  // namespace tovarek
