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

// The image halved (each pixel the alpha-weighted mean of a 2 × 2 block) as often as it stays
// at least min_size wide and high. An image drawn much smaller than it is then comes out smooth
// without mipmaps, and its texture takes a fraction of the memory.
RgbaImage reduced_to(RgbaImage image, int min_size);

}  // namespace tovarek
