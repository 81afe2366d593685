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

}  // namespace tovarek::platform::wayland
