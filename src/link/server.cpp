#include "link/server.h"

#include <atomic>
#include <chrono>
#include <memory>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "link/connection.h"

namespace tovarek {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

constexpr int listen_backlog = 128;
constexpr auto resource_pause = std::chrono::milliseconds(100);

// Running out of descriptors or kernel memory passes as connections end; it must not
// silence the agent for the rest of the run.
bool out_of_resources(const error_code& ec) {
    namespace errc = boost::system::errc;
    return ec == errc::too_many_files_open || ec == errc::too_many_files_open_in_system ||
           ec == errc::no_buffer_space || ec == errc::not_enough_memory;
}

error_code listen_on_all_interfaces(tcp::acceptor& listener, std::uint16_t port) {
    error_code ec;
    // Numeric: no name lookup.
    const tcp::endpoint endpoint(asio::ip::make_address_v4("0.0.0.0"), port);
    listener.open(endpoint.protocol(), ec);
    if (!ec) listener.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) listener.bind(endpoint, ec);
    if (!ec) listener.listen(listen_backlog, ec);
    return ec;
}

}  // namespace

asio::awaitable<error_code> run_server(SharedState state, std::uint16_t port, LinkLimits limits) {
    tcp::acceptor listener(co_await asio::this_coro::executor);
    if (const auto ec = listen_on_all_interfaces(listener, port)) co_return ec;
    co_return co_await accept_phones(std::move(state), std::move(listener), limits);
}

asio::awaitable<error_code> accept_phones(SharedState state, tcp::acceptor listener, LinkLimits limits) {
    state.server_ready->set(true);
    const auto executor = co_await asio::this_coro::executor;
    const auto handshaking = std::make_shared<std::atomic<std::size_t>>(0);
    asio::steady_timer pause(executor);
    for (;;) {
        error_code ec;
        // Each connection gets its own strand, shared by its socket and its handler.
        const asio::any_io_executor strand = asio::make_strand(executor);
        tcp::socket socket = co_await listener.async_accept(strand, asio::redirect_error(asio::use_awaitable, ec));
        if (ec == asio::error::would_block || ec == asio::error::try_again) continue;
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
        auto slot = HandshakeSlot::take(handshaking, limits.max_handshaking);
        if (!slot) {
            error_code ignored;
            socket.close(ignored);
            continue;
        }
        asio::co_spawn(strand, handle_connection(std::move(socket), state, std::move(*slot), limits), asio::detached);
    }
}

}  // namespace tovarek
