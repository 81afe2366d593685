#pragma once

#include <utility>  // Boost 1.74's awaitable.hpp needs it first under GCC 12

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include "core/shared_state.h"
#include "link/limits.h"

namespace tovarek {

class InputWorkers;

// The event loops that accepted connections are spread over, one after the other. Empty: every
// connection runs on the accept loop's own executor.
using ConnectionLoops = std::vector<boost::asio::any_io_executor>;

// Binds the WebSocket listener on 0.0.0.0:port, then accepts phones as accept_phones does.
// Completes only when binding or accepting fails, with that error.
boost::asio::awaitable<boost::system::error_code> run_server(SharedState state, std::shared_ptr<InputWorkers> workers,
                                                            std::uint16_t port = websocket_port, LinkLimits limits = {},
                                                            ConnectionLoops loops = {});

// The accept loop on a listener that is already bound and listening: marks the server
// ready, then gives every accepted connection its own detached handler task on its own
// strand, on the next of loops; the workers of allowed phones are started on workers.
// Connections beyond the limits of those waiting to be let in (in all, per address) are closed
// at once.
// Running out of descriptors or memory pauses accepting briefly; any other accept failure
// closes the listener and completes the loop with that error.
boost::asio::awaitable<boost::system::error_code> accept_phones(SharedState state,
                                                               std::shared_ptr<InputWorkers> workers,
                                                               boost::asio::ip::tcp::acceptor listener,
                                                               LinkLimits limits = {}, ConnectionLoops loops = {});

}  // namespace tovarek
