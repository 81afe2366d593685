#pragma once

// Typed text and backspaces, in bounded work per message.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace tovarek {

// The longest keystroke script a text piece makes: far below what one exec argument may
// hold on Linux (128 KiB) and what macOS allows all arguments together.
inline constexpr std::size_t max_keystroke_script_bytes = 16 * 1024;

// A delete_backward count above this is performed as this many taps.
inline constexpr std::uint64_t max_delete_taps = 10'000;

// The consecutive pieces a text is typed in: each one's keystroke script, escapes included,
// holds at most max_script_bytes, and pieces are cut only between code points, so never
// inside an escape. A text that fits is one piece, so is the empty text.
std::vector<std::string_view> keystroke_pieces(std::string_view text,
                                               std::size_t max_script_bytes = max_keystroke_script_bytes);

// Taps backspace min(count, max_taps) times, one osascript run each; the first failing tap
// stops the rest.
Result<void> tap_backspace(std::uint64_t count, std::uint64_t max_taps = max_delete_taps);

}  // namespace tovarek
