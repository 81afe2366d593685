#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tovarek {

// What a client that is not let in may cost the server.
struct LinkLimits {
    // A connection that has not said hello this long after it was accepted (the WebSocket
    // handshake and, for a page, its sealed channel included) is closed.
    std::chrono::milliseconds hello_timeout{10'000};
    // Connections waiting to be let in, in all and from one address; more are closed at once.
    std::size_t max_waiting = 64;
    std::size_t max_waiting_per_address = 8;
};

// Until a phone is let in, one message is at most this long; after, max_message_bytes.
constexpr std::size_t max_waiting_message_bytes = 64 * 1024;

// The count of connections not yet let in, shared by the accept loop and the handlers (which
// give their place back from any thread).
struct WaitingRoom {
    std::mutex mutex;
    std::map<std::string, std::size_t> by_address;
    std::size_t total = 0;
};

// One connection's place in the waiting room, given back when the phone is let in or the
// connection ends, whichever comes first.
class WaitingSlot {
public:
    // A place for a connection from address, or nothing when the room is full for it.
    static std::optional<WaitingSlot> take(const std::shared_ptr<WaitingRoom>& room, const std::string& address,
                                           const LinkLimits& limits);

    WaitingSlot(WaitingSlot&& other) noexcept;
    WaitingSlot& operator=(WaitingSlot&& other) noexcept;
    WaitingSlot(const WaitingSlot&) = delete;
    WaitingSlot& operator=(const WaitingSlot&) = delete;
    ~WaitingSlot() { release(); }

    void release();

private:
    WaitingSlot(std::shared_ptr<WaitingRoom> room, std::string address)
        : room_(std::move(room)), address_(std::move(address)) {}

    std::shared_ptr<WaitingRoom> room_;
    std::string address_;
};

}  // namespace tovarek
