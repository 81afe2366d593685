#pragma once

#include <utility>  // Boost 1.74's awaitable.hpp needs it first under GCC 12

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <memory>

#include "core/shared_state.h"
#include "link/limits.h"

namespace tovarek {

class InputWorkers;

// Serves one phone on an accepted TCP connection: the WebSocket handshake (a request from a
// foreign origin or for a foreign host is refused there, see open_connection), then the phone's
// frames one at a time, each reply written before the next frame is read: the phone app's in
// clear, the page's through its sealed channel (page_channel.h). A connection that has not said
// hello within limits.hello_timeout is closed; until the phone is let in, a message is at most
// max_waiting_message_bytes and the connection holds its waiting slot. A phone's first hello
// that nothing lets in asks state.approvals; until the user allows the phone in the window, its
// input is refused, and a decline ends the connection. The connection's input worker starts on
// workers once the phone is let in.
// Must run on a strand that is also the socket's executor: the wait for the user's
// answer runs beside the reading on that strand. Completes when the connection ends
// or fails; the outcome is not reported.
boost::asio::awaitable<void> handle_connection(boost::asio::ip::tcp::socket socket, SharedState state,
                                               std::shared_ptr<InputWorkers> workers, WaitingSlot slot,
                                               LinkLimits limits = {});

}  // namespace tovarek
