// Windows: Asio's own sockets, each marked not inheritable; the port held exclusively, since
// SO_REUSEADDR there would let another program bind it as well.
#include "link/listener.h"

#include <winsock2.h>

#include <boost/asio/ip/address_v4.hpp>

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
    if (!ec) keep_from_children(listener);
    if (!ec) listener.set_option(exclusive_address(true), ec);
    if (!ec) listener.bind(endpoint, ec);
    if (!ec) listener.listen(listen_backlog, ec);
    return ec;
}

void keep_from_children(tcp::acceptor& listener) { not_inherited(listener.native_handle()); }

error_code accept_connection(tcp::acceptor& listener, tcp::socket& socket) {
    error_code ec;
    listener.accept(socket, ec);
    if (!ec) not_inherited(socket.native_handle());
    return ec;
}

}  // namespace tovarek
