#pragma once

#include <utility>  // Boost 1.74's awaitable.hpp needs it first under GCC 12

#include <cstdint>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include "core/shared_state.h"

namespace tovarek {

struct ServerPorts {
    std::uint16_t websocket = WEBSOCKET_PORT;
    std::uint16_t discovery = DISCOVERY_PORT;
};

// Starts discovery, binds the WebSocket listener on 0.0.0.0, then accepts phones as
// accept_phones does. Completes only when binding or accepting fails, with that error.
boost::asio::awaitable<boost::system::error_code> run_server(SharedState state, ServerPorts ports = {});

// The accept loop on a listener that is already bound and listening: marks the server
// ready, then gives every accepted connection its own detached handler task. Completes
// only when accepting fails, with that error, after closing the listener.
boost::asio::awaitable<boost::system::error_code> accept_phones(SharedState state,
                                                               boost::asio::ip::tcp::acceptor listener);

}  // namespace tovarek
