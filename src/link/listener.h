#pragma once

// The WebSocket listener and the connections it takes, made so that no child process inherits
// them, each system's own way (listener_posix.cpp, listener_windows.cpp).

#include <utility>  // Boost 1.74's awaitable.hpp needs it first under GCC 12

#include <cstdint>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

namespace tovarek {

// Opens listener on 0.0.0.0:port, binds and listens; a second agent cannot take the same port.
boost::system::error_code listen_on_all_interfaces(boost::asio::ip::tcp::acceptor& listener, std::uint16_t port);

// Readies a listener, also one made elsewhere (tests), for accept_connection: no child process
// inherits it from now on.
void prepare_listener(boost::asio::ip::tcp::acceptor& listener);

// Waits for the next connection and takes it into socket, never inherited by a child process.
// would_block or try_again when another took it first.
boost::asio::awaitable<boost::system::error_code> accept_connection(boost::asio::ip::tcp::acceptor& listener,
                                                                    boost::asio::ip::tcp::socket& socket);

}  // namespace tovarek
