#pragma once

#include <utility>  // Boost 1.74's awaitable.hpp needs it first under GCC 12

#include <boost/asio/awaitable.hpp>
#include <boost/system/error_code.hpp>

#include "core/shared_state.h"

namespace tovarek {

struct ServerPorts {
    std::uint16_t websocket = WEBSOCKET_PORT;
    std::uint16_t discovery = DISCOVERY_PORT;
};

// Starts discovery, binds the WebSocket listener, marks the server ready and accepts
// phones for ever. Completes only when binding or accepting fails, with that error.
boost::asio::awaitable<boost::system::error_code> run_server(SharedState state, ServerPorts ports = {});

}  // namespace tovarek
