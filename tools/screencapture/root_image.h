#pragma once

// The X root window's pixels.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovarek::helper {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // rows top to bottom, 3 bytes (R, G, B) per pixel
};

// Grabs the root window of $DISPLAY. Nothing with a reason when there is no display
// or the server refuses the grab.
std::optional<RgbImage> capture_root(std::string& error);

}  // namespace tovarek::helper
