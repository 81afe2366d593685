#pragma once

// The keymaps the virtual keyboard uploads to type characters the normal keymap lacks: one
// key per distinct keysym, plus Shift, Control and Alt for the scripts' modifiers. Pure text
// generation; the compositor compiles it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tovarek::platform::wayland {

// X keycodes stop at 255, and Xwayland applications see the same keymap.
inline constexpr std::uint32_t generated_shift_keycode = 9;
inline constexpr std::uint32_t generated_control_keycode = 10;
inline constexpr std::uint32_t generated_alt_keycode = 11;
inline constexpr std::uint32_t generated_first_keycode = 12;
inline constexpr std::uint32_t generated_last_keycode = 255;
inline constexpr std::size_t generated_capacity = generated_last_keycode - generated_first_keycode + 1;

// A keymap whose key generated_first_keycode + i types keysyms[i] on both of its levels, so that
// neither Shift nor an application's case conversion changes it. Types and compatibility come
// from "complete", which X servers need to load the keymap. Requires keysyms.size() <= capacity.
std::string generated_keymap(const std::vector<std::uint32_t>& keysyms);

// Splits a sequence of keysyms into runs that each need at most capacity distinct keysyms:
// the ends of the runs, in order.
std::vector<std::size_t> run_ends(const std::vector<std::uint32_t>& keysyms, std::size_t capacity);

// The distinct keysyms of keysyms[begin, end), in order of first appearance.
std::vector<std::uint32_t> distinct_keysyms(const std::vector<std::uint32_t>& keysyms, std::size_t begin,
                                            std::size_t end);

}  // namespace tovarek::platform::wayland
