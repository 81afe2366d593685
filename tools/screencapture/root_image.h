#pragma once

// The X root window's pixels.

#include <cstdint>
#include <vector>

#include "core/result.h"

namespace tovarek::helper {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // rows top to bottom, 3 bytes (R, G, B) per pixel
};

// Grabs the root window of $DISPLAY. An error when there is no display or the server refuses
// the grab.
Result<RgbImage> capture_root();

}  // namespace tovarek::helper
