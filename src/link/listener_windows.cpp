// Windows: Asio's own sockets, each marked not inheritable; the port held exclusively, since
// SO_REUSEADDR there would let another program bind it as well.
#include "link/listener.h"

#include <winsock2.h>

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tovarek {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

constexpr int listen_backlog = 128;

using exclusive_address = asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>;

void not_inherited(SOCKET socket) {
    ::SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
}

}  // namespace

error_code listen_on_all_interfaces(tcp::acceptor& listener, std::uint16_t port) {
    error_code ec;
    // Numeric: no name lookup.
    const tcp::endpoint endpoint(asio::ip::make_address_v4("0.0.0.0"), port);
    listener.open(endpoint.protocol(), ec);
    if (!ec) prepare_listener(listener);
    if (!ec) listener.set_option(exclusive_address(true), ec);
    if (!ec) listener.bind(endpoint, ec);
    if (!ec) listener.listen(listen_backlog, ec);
    return ec;
}

void prepare_listener(tcp::acceptor& listener) { not_inherited(listener.native_handle()); }

// Asio's accept (AcceptEx on the completion port): its wait for a readable listener would post a
// zero-byte receive, which a listening socket never completes.
asio::awaitable<error_code> accept_connection(tcp::acceptor& listener, tcp::socket& socket) {
    error_code ec;
    co_await listener.async_accept(socket, asio::redirect_error(asio::use_awaitable, ec));
    if (!ec) not_inherited(socket.native_handle());
    co_return ec;
}

}  // namespace tovarek
