#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

namespace tovarek {

// What a client that never becomes a phone may cost the server.
struct LinkLimits {
    // A connection that has not finished the WebSocket handshake by then is dropped.
    std::chrono::milliseconds handshake_timeout{10'000};
    // Connections still in the handshake at one time; later ones are closed at once.
    std::size_t max_handshaking = 256;
};

// One of the bounded places for a connection that has not finished its handshake.
// Shared between the accept loop and the handlers, which free their place from any thread.
class HandshakeSlot {
public:
    using Counter = std::shared_ptr<std::atomic<std::size_t>>;

    // A place, or nothing when limit connections already hold one.
    static std::optional<HandshakeSlot> take(const Counter& in_use, std::size_t limit) {
        std::size_t now = in_use->load();
        do {
            if (now >= limit) return std::nullopt;
        } while (!in_use->compare_exchange_weak(now, now + 1));
        return HandshakeSlot(in_use);
    }

    HandshakeSlot(HandshakeSlot&& other) noexcept : in_use_(std::exchange(other.in_use_, nullptr)) {}
    HandshakeSlot& operator=(HandshakeSlot&& other) noexcept {
        if (this != &other) {
            release();
            in_use_ = std::exchange(other.in_use_, nullptr);
        }
        return *this;
    }
    HandshakeSlot(const HandshakeSlot&) = delete;
    HandshakeSlot& operator=(const HandshakeSlot&) = delete;
    ~HandshakeSlot() { release(); }

    void release() {
        if (in_use_) std::exchange(in_use_, nullptr)->fetch_sub(1);
    }

private:
    explicit HandshakeSlot(Counter in_use) : in_use_(std::move(in_use)) {}

    Counter in_use_;
};

}  // namespace tovarek
