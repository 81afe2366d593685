#include "link/server.h"

#include <cstdio>
#include <system_error>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "link/connection.h"
#include "presence/discovery.h"

namespace tovarek {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

constexpr int listen_backlog = 128;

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

asio::awaitable<error_code> run_server(SharedState state, ServerPorts ports) {
    // Discovery starts before the listener, so that a taken port does not hide the agent.
    try {
        spawn_discovery_responder(state, ports.discovery);
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "failed to spawn thread: %s\n", error.what());
        co_return error_code(error.code().value(), boost::system::system_category());
    }

    tcp::acceptor listener(co_await asio::this_coro::executor);
    if (const auto ec = listen_on_all_interfaces(listener, ports.websocket)) co_return ec;
    co_return co_await accept_phones(std::move(state), std::move(listener));
}

asio::awaitable<error_code> accept_phones(SharedState state, tcp::acceptor listener) {
    state.server_ready->set(true);
    const auto executor = co_await asio::this_coro::executor;
    for (;;) {
        error_code ec;
        tcp::socket socket = co_await listener.async_accept(asio::redirect_error(asio::use_awaitable, ec));
        if (ec == asio::error::would_block || ec == asio::error::try_again) continue;
        if (ec) {
            error_code ignored;
            listener.close(ignored);
            co_return ec;
        }
        asio::co_spawn(executor, handle_connection(std::move(socket), state.device_name), asio::detached);
    }
}

}  // namespace tovarek
