#pragma once

#include <cstddef>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// One key press that reached the recording window, with the text it types.
struct ObservedKey {
    std::int64_t t_ns = 0;
    unsigned long keysym = 0;
    std::string text;
};

// An X client that stamps (CLOCK_MONOTONIC) what the X server delivers to it: every raw
// pointer motion, whoever posted it, and the key presses typed into a small window of its
// own that keeps the input focus. Runs its own thread and display connection.
struct Observer;
struct ObserverDeleter {
    void operator()(Observer* observer) const;
};
using ObserverHandle = std::unique_ptr<Observer, ObserverDeleter>;

// Connects to $DISPLAY. Throws std::runtime_error without a display or XInput 2.
ObserverHandle start_observer();

// Stamps of raw motions received at or after since_ns, in arrival order.
std::vector<std::int64_t> motions_since(Observer& observer, std::int64_t since_ns);

// Waits until count motions (since since_ns) have arrived, or until deadline_ns, or until
// none has arrived for quiet_ns; returns how many arrived.
std::size_t wait_motions(Observer& observer, std::int64_t since_ns, std::size_t count, std::int64_t deadline_ns,
                         std::int64_t quiet_ns);

// Waits until no raw motion has arrived for quiet_ns (what an earlier run left queued in
// the agent is still being performed), or until deadline_ns; false if it never went quiet.
bool wait_quiet(Observer& observer, std::int64_t quiet_ns, std::int64_t deadline_ns);

// Key presses that typed something (modifiers alone type nothing) since since_ns.
std::vector<ObservedKey> keys_since(Observer& observer, std::int64_t since_ns);

// Waits until count such key presses have arrived, or until deadline_ns; returns how many.
std::size_t wait_keys(Observer& observer, std::int64_t since_ns, std::size_t count, std::int64_t deadline_ns);

// Puts the pointer where the phones' circles start: right of the middle, clear of the
// agent's window (at the top left without a window manager), which redraws on motion over it.
void park_pointer();

// The floor: motions posted with XTest directly (absolute positions along a small circle,
// one flush each), at rate_hz for seconds. Returns the stamp taken before each post.
std::vector<std::int64_t> post_xtest_motion(double rate_hz, double seconds);

// The flood's floor: relative motions, one pixel right then back, posted with XTest as fast as
// the X connection takes them, flushed every batch motions, for seconds. Returns how many.
std::size_t post_xtest_motion_flood(double seconds, int batch);

// The key floor: one Return press and release posted with XTest directly on a connection kept
// for the run, flushed at once. Returns the stamp taken before the post.
std::int64_t post_xtest_return();

}  // namespace bench
