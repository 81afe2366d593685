#include "link/server.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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

#include "core/descriptors.h"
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

// A connection the client gave up before it was taken: accept the next one.
bool gone_before_accepted(const error_code& ec) {
    namespace errc = boost::system::errc;
    return ec == errc::connection_aborted || ec == errc::protocol_error || ec == errc::interrupted;
}

error_code listen_on_all_interfaces(tcp::acceptor& listener, std::uint16_t port) {
    error_code ec;
    // Numeric: no name lookup.
    const tcp::endpoint endpoint(asio::ip::make_address_v4("0.0.0.0"), port);
    // Opened here rather than by Asio, which does not make it close-on-exec.
    const int fd = open_socket(AF_INET, SOCK_STREAM);
    if (fd < 0) return {errno, boost::system::system_category()};
    listener.assign(endpoint.protocol(), fd, ec);
    if (ec) ::close(fd);
    if (!ec) listener.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) listener.bind(endpoint, ec);
    if (!ec) listener.listen(listen_backlog, ec);
    return ec;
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
    // Connections are taken with accept4 rather than Asio's accept, so that each is
    // close-on-exec from its first moment: a child that another thread starts then must not
    // inherit it. A listener made elsewhere (tests) is made close-on-exec here.
    ::fcntl(listener.native_handle(), F_SETFD, FD_CLOEXEC);
    listener.non_blocking(true);
    for (;;) {
        error_code ec;
        co_await listener.async_wait(tcp::acceptor::wait_read, asio::redirect_error(asio::use_awaitable, ec));
        // Each connection gets its own strand, shared by its socket and its handler.
        const asio::any_io_executor strand = asio::make_strand(loops[next_loop]);
        tcp::socket socket(strand);
        if (!ec) {
            const int fd = accept_connection(listener.native_handle());
            if (fd < 0) {
                ec = {errno, boost::system::system_category()};
            } else {
                socket.assign(tcp::v4(), fd, ec);
                if (ec) ::close(fd);
            }
        }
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
