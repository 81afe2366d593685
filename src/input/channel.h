#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "core/result.h"
#include "protocol/protocol.h"

namespace tovarek {

// The unbounded FIFO between one connection handler and its input worker.
// The handler's side closes it when it is done; the worker's side marks itself gone
// when it ends, after which sends fail.
class InputChannel {
public:
    // Queues without waiting. Fails when the receiver is gone.
    Result<void> send(ClientMessage message);

    // No more sends: the receiver takes what is queued and then sees the end.
    void close_sending();

    // Waits for the next message in arrival order; nothing once sending is closed
    // and the queue is drained.
    std::optional<ClientMessage> receive();

    // The receiver ends: what is still queued is dropped and later sends fail.
    void close_receiving();

    // Shutdown, from any thread: what is queued is dropped, later sends fail, and the receiver
    // sees the end once it is done with the message in hand.
    void abandon();

    // Whether the receiver has ended.
    bool ended();

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<ClientMessage> queue_;
    std::size_t peak_length_ = 0;
    bool sending_closed_ = false;
    bool receiver_gone_ = false;
};

// The longest any input queue of this process has been, for benchmarks.
std::size_t largest_input_queue_length();

}  // namespace tovarek
