#pragma once

#include <optional>
#include <span>
#include <vector>

namespace tovarek {

// 8-bit RGBA pixels, rows top to bottom, alpha not premultiplied.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;  // width * height * 4 bytes
};

// Decodes PNG bytes; an image without alpha gets alpha 255 everywhere.
// Nothing when the bytes are not a PNG the decoder understands.
std::optional<RgbaImage> decode_png_rgba(std::span<const unsigned char> png);

}  // namespace tovarek
