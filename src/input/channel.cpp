#include "input/channel.h"

#include <atomic>
#include <utility>

namespace tovarek {
namespace {

std::atomic<std::size_t> largest_length{0};

void note_length(std::size_t length) {
    std::size_t seen = largest_length.load(std::memory_order_relaxed);
    while (length > seen && !largest_length.compare_exchange_weak(seen, length, std::memory_order_relaxed)) {
    }
}

}  // namespace

Result<void> InputChannel::send(ClientMessage message) {
    {
        std::lock_guard lock(mutex_);
        if (receiver_gone_) return Error{"channel closed"};
        queue_.push_back(std::move(message));
        // The shared counter is touched only when this queue grows past its own peak.
        if (queue_.size() > peak_length_) {
            peak_length_ = queue_.size();
            note_length(peak_length_);
        }
    }
    ready_.notify_one();
    return {};
}

void InputChannel::close_sending() {
    {
        std::lock_guard lock(mutex_);
        sending_closed_ = true;
    }
    ready_.notify_one();
}

std::optional<ClientMessage> InputChannel::receive() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return !queue_.empty() || sending_closed_; });
    if (queue_.empty()) return std::nullopt;
    ClientMessage message = std::move(queue_.front());
    queue_.pop_front();
    return message;
}

void InputChannel::close_receiving() {
    std::deque<ClientMessage> dropped;
    std::lock_guard lock(mutex_);
    receiver_gone_ = true;
    dropped.swap(queue_);
}

void InputChannel::abandon() {
    std::deque<ClientMessage> dropped;
    {
        std::lock_guard lock(mutex_);
        sending_closed_ = true;
        receiver_gone_ = true;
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
