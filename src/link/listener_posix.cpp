// POSIX: close-on-exec from the first moment, through socket(2) and accept4 where the system has
// them (core/descriptors.h).
#include "link/listener.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/descriptors.h"

namespace tovarek {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

constexpr int listen_backlog = 128;

}  // namespace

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

void prepare_listener(tcp::acceptor& listener) {
    ::fcntl(listener.native_handle(), F_SETFD, FD_CLOEXEC);
    listener.non_blocking(true);
}

// Taken with accept4 rather than Asio's accept, so that each connection is close-on-exec from
// its first moment: a child that another thread starts then must not inherit it.
asio::awaitable<error_code> accept_connection(tcp::acceptor& listener, tcp::socket& socket) {
    error_code ec;
    co_await listener.async_wait(tcp::acceptor::wait_read, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return ec;
    const int fd = accept_connection(listener.native_handle());
    if (fd < 0) co_return error_code(errno, boost::system::system_category());
    socket.assign(tcp::v4(), fd, ec);
    if (ec) ::close(fd);
    co_return ec;
}

}  // namespace tovarek
