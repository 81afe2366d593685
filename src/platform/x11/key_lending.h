#pragma once

// Which spare keycodes a batch of borrowed keysyms is typed on, and when a lent keycode may be
// bound anew. An application translates a key with the keymap it fetched when it last saw the
// keymap change, so one that reads late (a busy machine) types the wrong character if the keycode
// was bound again meanwhile: keycodes are therefore bound as rarely, and as long after their last
// press, as can be. Pure: no display.

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "platform/keysyms/key_tables.h"

namespace tovarek::platform::x11 {

using LendingClock = std::chrono::steady_clock;

// One lent level of a spare keycode (or the whole keycode) as the keyboard knows it.
struct SpareKey {
    std::optional<Keysym> lent;             // the keysym it carries now; nothing while it is its own
    LendingClock::time_point last_press{};  // the clock's epoch when never pressed
};

// For each of keysyms (distinct, at most spare.size()), the index of the spare key it is typed on.
// A key already carrying the keysym keeps it. The other keysyms take the keys that carry nothing
// this batch needs, least recently pressed first; between keys pressed as long ago, one carrying
// nothing goes before one whose keysym a later batch may want again.
std::vector<std::size_t> choose_spare_keys(const std::vector<Keysym>& keysyms, const std::vector<SpareKey>& spare);

// The earliest moment the keys at the indexes changed may be bound anew: settle after the latest
// of their last presses.
LendingClock::time_point rebind_allowed_at(const std::vector<SpareKey>& spare, const std::vector<std::size_t>& changed,
                                           LendingClock::duration settle);

// How long applications get to read a lent key before it is bound anew, given how late this
// machine wakes a sleeping thread now (see LatenessGauge). X11 has no acknowledgement from a
// client, so this is a time: the client reads when the scheduler lets it, and on a machine where
// even our own wake-ups come late, a client with keys to translate and draw comes later still.
// On a quiet machine it is the base time; it grows with the lateness, up to a cap so that a
// stalled measurement cannot stop typing for long.
LendingClock::duration settle_for(LendingClock::duration lateness);

// The largest lateness noted within the last window, so that a spell of load raises the settle
// time at once and a quiet spell lowers it again within seconds. Keeps at most `kept` samples.
class LatenessGauge {
public:
    static constexpr LendingClock::duration window = std::chrono::seconds{5};
    static constexpr std::size_t kept = 64;

    void note(LendingClock::duration late, LendingClock::time_point at);
    LendingClock::duration lateness(LendingClock::time_point now) const;
    // Whether any sample lies within the window: without one, lateness says nothing.
    bool measured(LendingClock::time_point now) const;

private:
    std::deque<std::pair<LendingClock::time_point, LendingClock::duration>> samples_;
};

}  // namespace tovarek::platform::x11
