#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "protocol/protocol.h"

namespace tovarek {

// The unbounded FIFO between one connection handler and its input worker.
// The handler's side closes it when it is done; the worker's side marks itself gone
// when it ends, after which sends fail.
//
// Built for the pointer's hot path: a send takes the lock once and wakes the worker only
// when it sleeps; the worker takes everything queued at once. While messages come in a
// burst it watches the queue for a short while before it sleeps, so that a burst costs no
// wake-up per message; a steady pointer (a message every millisecond or more) finds it
// asleep, and many phones do not keep the processors spinning.
// The two vectors are swapped, not reallocated: once warm, queueing allocates nothing.
class InputChannel {
public:
    // How long the receiver watches an empty queue before it sleeps, while messages come in a
    // burst: long enough to catch the next frames (microseconds apart), short enough to cost
    // little when the burst ends.
    static constexpr std::chrono::microseconds default_watch{50};

    explicit InputChannel(std::chrono::microseconds watch = default_watch) : watch_(watch) {}

    // Queues without waiting. Fails when the receiver is gone.
    Result<void> send(ClientMessage message);

    // No more sends: the receiver takes what is queued and then sees the end.
    void close_sending();

    // Waits until something is queued, then moves all of it into batch (replacing what batch
    // held), in arrival order. False, with batch empty, once sending is closed and the queue
    // is drained.
    bool receive_all(std::vector<ClientMessage>& batch);

    // The receiver ends: what is still queued is dropped and later sends fail.
    void close_receiving();

    // Shutdown, from any thread: what is queued is dropped, later sends fail, and the receiver
    // sees the end once it is done with the message in hand.
    void abandon();

    // Whether abandon() was called; the receiver asks between the messages of a batch.
    bool abandoned() const { return abandoned_.load(std::memory_order_relaxed); }

    // Whether the receiver has ended.
    bool ended();

private:
    const std::chrono::microseconds watch_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<ClientMessage> queue_;
    // Set with every send and every close of the sending side, so that the receiver can watch
    // for news without taking the lock.
    std::atomic<bool> news_{false};
    std::atomic<bool> abandoned_{false};
    std::size_t peak_length_ = 0;
    // The receiver's own: whether messages are coming in a burst (the last wait was short).
    bool in_burst_ = false;
    bool receiver_sleeping_ = false;
    bool sending_closed_ = false;
    bool receiver_gone_ = false;
};

// The longest any input queue of this process has been, for benchmarks.
std::size_t largest_input_queue_length();

}  // namespace tovarek
