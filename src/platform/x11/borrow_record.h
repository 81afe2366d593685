#pragma once

// What a keyboard writes down before it binds spare keycodes, so that the next one to take the
// keymap lock (in this agent or another process) can undo the bindings of one that was killed.
// Pure text handling: no display is needed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keysyms/key_tables.h"

namespace tovarek::platform::x11 {

// One keycode that was lent: what it held before and what it may hold now.
struct BorrowRecord {
    std::uint8_t keycode = 0;
    std::vector<Keysym> original;  // one per level
    std::vector<Keysym> lent;      // the keysyms bound to every level, the latest last
    bool operator==(const BorrowRecord&) const = default;
};

// The record's text: one line per keycode, "keycode n original... m lent...", decimal.
std::string format_records(const std::vector<BorrowRecord>& records);
// Reads what format_records wrote; a damaged line ends the reading.
std::vector<BorrowRecord> parse_records(std::string_view text);

}  // namespace tovarek::platform::x11
