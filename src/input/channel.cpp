#include "input/channel.h"

#include <utility>

namespace tovarek {
namespace {

std::atomic<std::size_t> largest_length{0};

// Messages closer than this come in a burst (4,000 a second and more); a pointer at 1000 Hz
// does not. Longer than a wake-up takes on a busy machine, which is part of the wait.
constexpr std::chrono::microseconds burst_gap{250};

// Messages' room kept between batches: what a steady pointer needs, not what a flood left.
constexpr std::size_t kept_capacity = 1024;

void note_length(std::size_t length) {
    std::size_t seen = largest_length.load(std::memory_order_relaxed);
    while (length > seen && !largest_length.compare_exchange_weak(seen, length, std::memory_order_relaxed)) {
    }
}

}  // namespace

Result<void> InputChannel::send(ClientMessage message) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (receiver_gone_) return Error{"channel closed"};
        queue_.push_back(std::move(message));
        // The shared counter is touched only when this queue grows past its own peak.
        if (queue_.size() > peak_length_) {
            peak_length_ = queue_.size();
            note_length(peak_length_);
        }
        news_.store(true, std::memory_order_release);
        wake = receiver_sleeping_;
    }
    // A receiver that is awake, or still watching, takes the message without a wake-up.
    if (wake) ready_.notify_one();
    return {};
}

void InputChannel::close_sending() {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        sending_closed_ = true;
        news_.store(true, std::memory_order_release);
        wake = receiver_sleeping_;
    }
    if (wake) ready_.notify_one();
}

bool InputChannel::receive_all(std::vector<ClientMessage>& batch) {
    batch.clear();
    using Clock = std::chrono::steady_clock;
    // In a burst, watch a short while before sleeping: the next message is usually only
    // microseconds away, and a sleeping receiver costs the sender a wake-up and itself a
    // trip through the scheduler.
    if (in_burst_ && !news_.load(std::memory_order_acquire)) {
        const auto until = Clock::now() + watch_;
        while (!news_.load(std::memory_order_acquire) && Clock::now() < until) {
        }
    }
    std::unique_lock lock(mutex_);
    if (queue_.empty() && !sending_closed_) {
        const auto slept = Clock::now();
        receiver_sleeping_ = true;
        ready_.wait(lock, [this] { return !queue_.empty() || sending_closed_; });
        receiver_sleeping_ = false;
        in_burst_ = watch_.count() > 0 && Clock::now() - slept < burst_gap;
    } else {
        in_burst_ = watch_.count() > 0;
    }
    // The emptied batch becomes the queue, so that once warm neither allocates; what a flood
    // grew is given back.
    if (batch.capacity() > kept_capacity) std::vector<ClientMessage>().swap(batch);
    queue_.swap(batch);
    news_.store(sending_closed_, std::memory_order_relaxed);
    return !batch.empty();
}

void InputChannel::close_receiving() {
    std::vector<ClientMessage> dropped;
    std::lock_guard lock(mutex_);
    receiver_gone_ = true;
    dropped.swap(queue_);
}

void InputChannel::abandon() {
    std::vector<ClientMessage> dropped;
    {
        std::lock_guard lock(mutex_);
        sending_closed_ = true;
        receiver_gone_ = true;
        abandoned_.store(true, std::memory_order_relaxed);
        news_.store(true, std::memory_order_release);
        dropped.swap(queue_);
    }
    ready_.notify_one();
}

bool InputChannel::ended() {
    std::lock_guard lock(mutex_);
    return receiver_gone_;
}

std::size_t largest_input_queue_length() { return largest_length.load(std::memory_order_relaxed); }

}  // namespace tovarek
