#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "protocol/protocol.h"

namespace tovarek {

// How much one phone's queue holds before its connection stops reading. A message counts from
// its send until the worker has performed it.
struct QueueBound {
    // 4,096 pointer motions are some 15-30 ms of the worker's work in a flood, and 4 s of a
    // steady 1000 Hz pointer: far more than the connection needs to keep the worker busy while
    // it starts reading again at half, and some 256 KiB of queue.
    std::size_t messages = 4096;
    // As much as the largest frame, so that a big text waits behind a few others at most; a
    // single message larger than what is left (up to 64 MiB) is still taken, so the queue
    // holds at most this plus one message.
    std::size_t bytes = 16 * 1024 * 1024;
};

// Whether a queue takes more after a send.
enum class QueueRoom { left, full };

// What a message costs the queue: itself and the text it holds.
std::size_t queued_bytes(const ClientMessage& message);

// The bounded FIFO between one connection handler and its input worker. A send never waits
// and never drops a message; it answers full once the queue is at its bound, and the sender
// then sends no more until the wake it left with when_drained has come, once the worker has
// performed the queue below half of its bound in messages and in bytes.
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

    explicit InputChannel(QueueBound bound = {}, std::chrono::microseconds watch = default_watch)
        : bound_(bound), watch_(watch) {}

    // Queues without waiting. Full when the queue has reached its bound with this message.
    // Fails when the receiver is gone.
    Result<QueueRoom> send(ClientMessage message);

    // After a send answered full: wake is called once, from the receiver's thread (or at once),
    // when the queue has drained below half of its bound, or when the receiver has ended.
    void when_drained(std::function<void()> wake);

    // No more sends: the receiver takes what is queued and then sees the end.
    void close_sending();

    // Waits until something is queued, then moves all of it into batch (replacing what batch
    // held), in arrival order. What batch held counts as performed. False, with batch empty,
    // once sending is closed and the queue is drained.
    bool receive_all(std::vector<ClientMessage>& batch);

    // Whether a sender waits for the queue to drain; the receiver then tells of each message
    // it has performed with performed(), so that the sender need not wait for a whole batch.
    bool sender_waits() const { return sender_waits_.load(std::memory_order_relaxed); }
    void performed(const ClientMessage& message);

    // The receiver ends: what is still queued is dropped and later sends fail.
    void close_receiving();

    // Shutdown, from any thread: what is queued is dropped, later sends fail, and the receiver
    // sees the end once it is done with the message in hand.
    void abandon();

    // Whether abandon() was called; the receiver asks between the messages of a batch.
    bool abandoned() const { return abandoned_.load(std::memory_order_relaxed); }

    // Whether the sending side has closed (the phone has gone); the receiver asks between the
    // steps of a long action.
    bool sending_closed() const { return sending_closed_now_.load(std::memory_order_relaxed); }

    // Whether the receiver has ended.
    bool ended();

private:
    // Called with the lock held: the sender's wake, when the queue is below half its bound (or
    // the receiver is gone), to be called after the lock is let go.
    std::function<void()> take_wake_if_drained();

    const QueueBound bound_;
    const std::chrono::microseconds watch_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<ClientMessage> queue_;
    // Set with every send and every close of the sending side, so that the receiver can watch
    // for news without taking the lock.
    std::atomic<bool> news_{false};
    std::atomic<bool> abandoned_{false};
    std::atomic<bool> sending_closed_now_{false};  // sending_closed_, readable without the lock
    std::size_t peak_length_ = 0;
    std::size_t peak_bytes_ = 0;
    // Sent and not yet performed: in the queue, and in the receiver's hands.
    std::size_t queued_messages_ = 0;
    std::size_t queued_bytes_ = 0;
    std::size_t in_hand_messages_ = 0;
    std::size_t in_hand_bytes_ = 0;
    std::function<void()> wake_sender_;
    std::atomic<bool> sender_waits_{false};
    // The receiver's own: whether messages are coming in a burst (the last wait was short).
    bool in_burst_ = false;
    bool receiver_sleeping_ = false;
    bool sending_closed_ = false;
    bool receiver_gone_ = false;
};

// The most any input queue of this process has held (messages, and bytes as queued_bytes counts
// them, each at its own peak), for tests and benchmarks.
std::size_t largest_input_queue_length();
std::size_t largest_input_queue_bytes();

}  // namespace tovarek
