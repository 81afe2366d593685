#pragma once

#include <utility>  // Boost 1.74's awaitable.hpp needs it first under GCC 12

#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace tovarek {

// Serves one phone on an accepted TCP connection: the WebSocket handshake, then one
// input worker for the connection, then the phone's frames one at a time, each reply
// written before the next frame is read. Completes when the connection ends or fails;
// the outcome is not reported. server_name goes into every connected reply.
boost::asio::awaitable<void> handle_connection(boost::asio::ip::tcp::socket socket, std::string server_name);

}  // namespace tovarek
