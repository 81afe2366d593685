#pragma once

#include <cstdint>

namespace tovarek::windows {

using VirtualKey = std::uint16_t;  // the same value as Windows' VK_* codes

// Windows' own values (winuser.h), spelled out so that the tables read without the header.
namespace vk {
inline constexpr VirtualKey back = 0x08, tab = 0x09, return_key = 0x0D, shift = 0x10, control = 0x11,
                            menu = 0x12, escape = 0x1B, space = 0x20, left = 0x25, up = 0x26, right = 0x27,
                            down = 0x28, delete_key = 0x2E, left_windows = 0x5B, volume_mute = 0xAD,
                            volume_down = 0xAE, volume_up = 0xAF, media_next = 0xB0, media_previous = 0xB1,
                            media_play_pause = 0xB3, oem_plus = 0xBB, oem_comma = 0xBC, oem_minus = 0xBD,
                            oem_period = 0xBE;
}  // namespace vk

}  // namespace tovarek::windows
