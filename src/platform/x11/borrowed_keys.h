#pragma once

// Spare keycodes lent to keysyms that the keymap lacks, and given back afterwards.

#include <xcb/xcb.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/result.h"
#include "platform/x11/keymap.h"
#include "platform/x11/keymap_lock.h"

namespace tovarek::platform::x11 {

// How long applications get to read a temporary binding: they fetch the keymap when
// they handle the MappingNotify, which may come well after our key events were sent.
// 100 ms lost characters in xterm on a busy machine; 300 ms did not.
inline constexpr std::chrono::milliseconds settle_time{300};

// Waits until the server has carried out every request sent so far. False when the connection
// is broken.
bool sync(xcb_connection_t* connection);

class BorrowedKeys {
public:
    // The lock must be held for as long as this lives; its record is kept up to date.
    BorrowedKeys(xcb_connection_t* connection, const Keymap& keymap, KeymapLock& lock);
    ~BorrowedKeys();  // gives the keycodes back, also when typing stopped half-way
    BorrowedKeys(const BorrowedKeys&) = delete;
    BorrowedKeys& operator=(const BorrowedKeys&) = delete;

    // How many keysyms one batch can hold.
    std::size_t capacity() const { return spare_.size(); }

    // Binds keysyms[i] to its own spare keycode, the same keysym on every level so that neither
    // Shift nor a client's case conversion can change what it types. A previous batch is given
    // time to be read first. Requires keysyms.size() <= capacity().
    Result<std::vector<std::uint8_t>> bind(const std::vector<Keysym>& keysyms);

    // After a pause, puts the borrowed keycodes back as they were. Safe to call twice.
    void give_back();

private:
    // Writes one keysym list per keycode, one request for each run of adjacent keycodes.
    void write(std::size_t count, const std::vector<std::vector<Keysym>>& per_key);
    void settle();

    xcb_connection_t* connection_;
    KeymapLock& lock_;
    std::vector<std::uint8_t> spare_;
    std::vector<std::vector<Keysym>> original_;  // each spare keycode's keysyms before
    int keysyms_per_keycode_;
    std::vector<Keysym> lent_;  // what the first lent_.size() spare keycodes carry now
};

// Puts back each recorded keycode that still carries a keysym its keyboard lent, on every
// level; keycodes that something else has changed since are left alone.
Result<void> restore_left_behind(xcb_connection_t* connection, const std::vector<BorrowRecord>& records);

}  // namespace tovarek::platform::x11
