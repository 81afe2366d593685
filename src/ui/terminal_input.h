#pragma once

// The terminal as the pairing prompt and printout use it, each system's way
// (terminal_input_posix.cpp, terminal_input_windows.cpp).

#include <cstddef>
#include <optional>

namespace tovarek {

inline constexpr int standard_input = 0;
inline constexpr int standard_output = 1;

// Whether fd is a terminal to ask on or draw for. Always false on Windows, where the window is
// the one place to answer (and a program with a window has no console of its own).
bool is_terminal(int fd);

// Drops what was typed but not read yet.
void discard_typed(int fd);

// Reads what was typed within ms milliseconds: nothing when nothing came, else the byte count
// read into buffer (0 or less: the terminal went away).
std::optional<long> read_within(int fd, char* buffer, std::size_t size, int ms);

}  // namespace tovarek
