#pragma once

// Typed text and backspaces, in bounded work per message.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tovarek {

// The most text one call on the platform seam types: a longer text is typed piece by piece, in
// order, so that each call's plan stays small and a shutdown is noticed between pieces.
inline constexpr std::size_t max_text_piece_bytes = 16 * 1024;

// A delete_backward count above this is performed as this many taps.
inline constexpr std::uint64_t max_delete_taps = 10'000;

// How many taps go to the system at a time; between two slices the worker checks that the phone
// is still there.
inline constexpr std::uint64_t delete_slice_taps = 100;

// The consecutive pieces a text is typed in: each holds at most max_bytes (or one code point,
// where a single one is longer), cut only between code points. A text that fits is one piece,
// so is the empty text.
std::vector<std::string_view> text_pieces(std::string_view text, std::size_t max_bytes = max_text_piece_bytes);

}  // namespace tovarek
