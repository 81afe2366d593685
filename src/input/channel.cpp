#include "input/channel.h"

#include <type_traits>
#include <utility>
#include <variant>

namespace tovarek {
namespace {

std::atomic<std::size_t> largest_length{0};
std::atomic<std::size_t> largest_bytes{0};

// Messages closer than this come in a burst (4,000 a second and more); a pointer at 1000 Hz
// does not. Longer than a wake-up takes on a busy machine, which is part of the wait.
constexpr std::chrono::microseconds burst_gap{250};

// Messages' room kept between batches: what a steady pointer needs, not what a flood left.
constexpr std::size_t kept_capacity = 1024;

void note_peak(std::atomic<std::size_t>& largest, std::size_t value) {
    std::size_t seen = largest.load(std::memory_order_relaxed);
    while (value > seen && !largest.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

}  // namespace

std::size_t queued_bytes(const ClientMessage& message) {
    return sizeof(ClientMessage) + std::visit(
                                       [](const auto& kind) -> std::size_t {
                                           using Kind = std::decay_t<decltype(kind)>;
                                           if constexpr (std::is_same_v<Kind, ClientMessage::TextInput>) {
                                               return kind.text.capacity();
                                           } else if constexpr (std::is_same_v<Kind, ClientMessage::KeyTap>) {
                                               return kind.key.capacity();
                                           } else if constexpr (std::is_same_v<Kind, ClientMessage::Hello>) {
                                               return kind.device_name.capacity();
                                           } else if constexpr (std::is_same_v<Kind, ClientMessage::Shortcut>) {
                                               std::size_t bytes = kind.keys.capacity() * sizeof(std::string);
                                               for (const auto& key : kind.keys) bytes += key.capacity();
                                               return bytes;
                                           } else {
                                               return 0;
                                           }
                                       },
                                       message.kind);
}

Result<QueueRoom> InputChannel::send(ClientMessage message) {
    bool wake = false;
    auto room = QueueRoom::left;
    const std::size_t bytes = queued_bytes(message);
    {
        std::lock_guard lock(mutex_);
        if (receiver_gone_) return Error{"channel closed"};
        queue_.push_back(std::move(message));
        queued_bytes_ += bytes;
        const std::size_t messages = ++queued_messages_ + in_hand_messages_;
        const std::size_t total_bytes = queued_bytes_ + in_hand_bytes_;
        // The shared counters are touched only when this queue grows past its own peak.
        if (messages > peak_length_) {
            peak_length_ = messages;
            note_peak(largest_length, peak_length_);
        }
        if (total_bytes > peak_bytes_) {
            peak_bytes_ = total_bytes;
            note_peak(largest_bytes, peak_bytes_);
        }
        if (messages >= bound_.messages || total_bytes >= bound_.bytes) room = QueueRoom::full;
        news_.store(true, std::memory_order_release);
        wake = receiver_sleeping_;
    }
    // A receiver that is awake, or still watching, takes the message without a wake-up.
    if (wake) ready_.notify_one();
    return room;
}

void InputChannel::when_drained(std::function<void()> wake) {
    {
        std::lock_guard lock(mutex_);
        wake_sender_ = std::move(wake);
        sender_waits_.store(true, std::memory_order_relaxed);
        wake = take_wake_if_drained();
    }
    if (wake) wake();
}

std::function<void()> InputChannel::take_wake_if_drained() {
    if (!wake_sender_) return {};
    const bool drained = 2 * (queued_messages_ + in_hand_messages_) < bound_.messages &&
                         2 * (queued_bytes_ + in_hand_bytes_) < bound_.bytes;
    if (!drained && !receiver_gone_) return {};
    sender_waits_.store(false, std::memory_order_relaxed);
    return std::exchange(wake_sender_, nullptr);
}

void InputChannel::performed(const ClientMessage& message) {
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        if (in_hand_messages_ == 0) return;
        --in_hand_messages_;
        in_hand_bytes_ -= std::min(in_hand_bytes_, queued_bytes(message));
        wake = take_wake_if_drained();
    }
    if (wake) wake();
}

void InputChannel::close_sending() {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        sending_closed_ = true;
        sending_closed_now_.store(true, std::memory_order_relaxed);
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
    // What the receiver held is performed.
    in_hand_messages_ = 0;
    in_hand_bytes_ = 0;
    if (auto wake = take_wake_if_drained()) {
        lock.unlock();
        wake();
        lock.lock();
    }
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
    in_hand_messages_ = std::exchange(queued_messages_, 0);
    in_hand_bytes_ = std::exchange(queued_bytes_, 0);
    news_.store(sending_closed_, std::memory_order_relaxed);
    return !batch.empty();
}

void InputChannel::close_receiving() {
    std::vector<ClientMessage> dropped;
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        receiver_gone_ = true;
        dropped.swap(queue_);
        wake = take_wake_if_drained();
    }
    // The sender goes on to find its sends failing.
    if (wake) wake();
}

void InputChannel::abandon() {
    std::vector<ClientMessage> dropped;
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        sending_closed_ = true;
        receiver_gone_ = true;
        abandoned_.store(true, std::memory_order_relaxed);
        news_.store(true, std::memory_order_release);
        dropped.swap(queue_);
        wake = take_wake_if_drained();
    }
    ready_.notify_one();
    if (wake) wake();
}

bool InputChannel::ended() {
    std::lock_guard lock(mutex_);
    return receiver_gone_;
}

std::size_t largest_input_queue_length() { return largest_length.load(std::memory_order_relaxed); }

std::size_t largest_input_queue_bytes() { return largest_bytes.load(std::memory_order_relaxed); }

}  // namespace tovarek
