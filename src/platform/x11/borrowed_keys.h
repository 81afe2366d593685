#pragma once

// Spare keycodes lent to keysyms that the keymap lacks, and given back afterwards.

#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/result.h"
#include "platform/x11/key_lending.h"
#include "platform/x11/keymap.h"
#include "platform/x11/keymap_lock.h"

namespace tovarek::platform::x11 {

// Waits until the server has carried out every request sent so far. False when the connection
// is broken.
bool sync(xcb_connection_t* connection);

// When each keycode was last pressed (as the server confirmed it), kept by a keyboard from one
// text to the next so that the least recently used keycodes are lent first.
using PressTimes = std::array<LendingClock::time_point, 256>;

class BorrowedKeys {
public:
    // The lock must be held for as long as this lives; its record is kept up to date. levels: 2
    // to lend each keycode one keysym plain and another with Shift (the keymap must have a
    // Shift key, and Shift must not be held for the whole text), 1 for one keysym on every level.
    // gauge: how late things run on this machine, kept by the keyboard from one text to the next.
    BorrowedKeys(xcb_connection_t* connection, const Keymap& keymap, KeymapLock& lock, PressTimes& pressed,
                 LatenessGauge& gauge, std::size_t levels);
    ~BorrowedKeys();  // gives the keycodes back, also when typing stopped half-way
    BorrowedKeys(const BorrowedKeys&) = delete;
    BorrowedKeys& operator=(const BorrowedKeys&) = delete;

    // How many keysyms one batch can hold: every level lent of every spare keycode of the keymap.
    std::size_t capacity() const { return slots_.size(); }

    // Where each of keysyms (distinct, at most capacity()) is typed. A level that carries the
    // keysym already keeps it; the others are bound least recently used first, none sooner than
    // a settle time (settle_for the gauge's lateness) after the server carried out its last press. A keycode with one keysym lent
    // carries it on every level, so that neither Shift nor a client's case conversion changes it.
    Result<std::vector<KeyPlace>> bind(const std::vector<Keysym>& keysyms);

    // Notes that a lent key was pressed (sent, not yet confirmed by the server).
    void pressed(KeyPlace place);

    // Once every lent keycode has settled, puts them back as they were. Safe to call twice.
    void give_back();

private:
    // Waits for the server to carry out the presses sent so far and stamps them with that moment.
    void confirm_presses();
    // Waits until the keys at the indexes may be bound anew.
    void settle(const std::vector<std::size_t>& changed);
    // Sleeps until then and notes how late it woke.
    void sleep_noting(LendingClock::time_point until);
    // The keysyms a spare keycode carries with its slots as they stand: its originals when none is lent.
    std::vector<Keysym> keysyms_for(std::size_t key) const;
    // Rebinds the spare keycodes at the indexes, one request per run of adjacent keycodes.
    void write(std::vector<std::size_t> keys);

    xcb_connection_t* connection_;
    KeymapLock& lock_;
    PressTimes& pressed_;
    LatenessGauge& gauge_;
    std::size_t levels_;
    std::vector<std::uint8_t> spare_;
    std::vector<std::vector<Keysym>> original_;  // each spare keycode's keysyms before
    std::vector<SpareKey> slots_;                // levels_ per spare keycode: what each level carries now
    std::vector<bool> unconfirmed_;              // per slot: pressed since the server last confirmed
    int keysyms_per_keycode_;
};

// Puts back each recorded keycode that still carries a keysym its keyboard lent, on every
// level; keycodes that something else has changed since are left alone.
Result<void> restore_left_behind(xcb_connection_t* connection, const std::vector<BorrowRecord>& records);

}  // namespace tovarek::platform::x11
