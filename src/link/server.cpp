#include "link/server.h"

#include <atomic>
#include <chrono>
#include <memory>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "link/connection.h"
#include "link/listener.h"

namespace tovarek {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

constexpr auto resource_pause = std::chrono::milliseconds(100);

// Running out of descriptors or kernel memory passes as connections end; it must not
// silence the agent for the rest of the run.
bool out_of_resources(const error_code& ec) {
    namespace errc = boost::system::errc;
    return ec == errc::too_many_files_open || ec == errc::too_many_files_open_in_system ||
           ec == errc::no_buffer_space || ec == errc::not_enough_memory;
}

// A connection the client gave up before it was taken: accept the next one.
bool gone_before_accepted(const error_code& ec) {
    namespace errc = boost::system::errc;
    return ec == errc::connection_aborted || ec == errc::protocol_error || ec == errc::interrupted;
}

}  // namespace

asio::awaitable<error_code> run_server(SharedState state, std::shared_ptr<InputWorkers> workers, std::uint16_t port,
                                       LinkLimits limits, ConnectionLoops loops) {
    tcp::acceptor listener(co_await asio::this_coro::executor);
    if (const auto ec = listen_on_all_interfaces(listener, port)) co_return ec;
    co_return co_await accept_phones(std::move(state), std::move(workers), std::move(listener), limits, std::move(loops));
}

asio::awaitable<error_code> accept_phones(SharedState state, std::shared_ptr<InputWorkers> workers,
                                          tcp::acceptor listener, LinkLimits limits, ConnectionLoops loops) {
    state.server_ready->set(true);
    const auto executor = co_await asio::this_coro::executor;
    if (loops.empty()) loops.push_back(executor);
    std::size_t next_loop = 0;
    const auto waiting = std::make_shared<WaitingRoom>();
    asio::steady_timer pause(executor);
    // No child process that another thread starts may inherit the listener or a connection
    // (link/listener.h). A listener made elsewhere (tests) is made so here.
    prepare_listener(listener);
    for (;;) {
        // Each connection gets its own strand, shared by its socket and its handler.
        const asio::any_io_executor strand = asio::make_strand(loops[next_loop]);
        tcp::socket socket(strand);
        error_code ec = co_await accept_connection(listener, socket);
        if (ec == asio::error::would_block || ec == asio::error::try_again || gone_before_accepted(ec)) continue;
        if (out_of_resources(ec)) {
            // The connection waits in the backlog; try again once some have ended.
            pause.expires_after(resource_pause);
            co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
            continue;
        }
        if (ec) {
            error_code ignored;
            listener.close(ignored);
            co_return ec;
        }
        const auto peer = socket.remote_endpoint(ec);
        auto slot = ec ? std::nullopt : WaitingSlot::take(waiting, peer.address().to_string(), limits);
        if (!slot) {
            error_code ignored;
            socket.close(ignored);
            continue;
        }
        next_loop = (next_loop + 1) % loops.size();
        asio::co_spawn(strand, handle_connection(std::move(socket), state, workers, std::move(*slot), limits), asio::detached);
    }
}

}  // namespace tovarek
