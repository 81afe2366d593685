#pragma once

#include <utility>  // Boost 1.74's awaitable.hpp needs it first under GCC 12

#include <chrono>
#include <string_view>

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream_fwd.hpp>

namespace tovarek {

using PhoneStream = boost::beast::websocket::stream<boost::beast::tcp_stream>;

enum class Opening { websocket, ended };

// The first exchange on a new connection, all of it within timeout: reads one HTTP request
// (headers up to 8 KiB, else 431) and either accepts it as a WebSocket upgrade (websocket) or
// answers it and closes (ended): a request whose Host or Origin does not pass admit() gets 403
// before anything else is said, a plain request the touchpad page (answer_request).
// own_host_name is this computer's name, for the Host rule.
boost::asio::awaitable<Opening> open_connection(PhoneStream& ws, std::string_view own_host_name,
                                                std::chrono::milliseconds timeout);

}  // namespace tovarek
