#include "ui/images.h"

#include <algorithm>
#include <climits>
#include <memory>

// The decoder's code comes with the stb library (Debian's libstb; a source build on macOS).
#include <stb_image.h>

namespace tovarek {

std::optional<RgbaImage> decode_png_rgba(std::span<const unsigned char> png) {
    if (png.empty() || png.size() > INT_MAX) return std::nullopt;
    int width = 0;
    int height = 0;
    int channels_in_file = 0;
    const std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
        stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height,
                              &channels_in_file, 4),
        &stbi_image_free);
    if (!pixels) return std::nullopt;
    const auto size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    return RgbaImage{width, height, std::vector<unsigned char>(pixels.get(), pixels.get() + size)};
}

namespace {

RgbaImage halved(const RgbaImage& image) {
    RgbaImage out{image.width / 2, image.height / 2, {}};
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    const auto at = [&image](int x, int y) {
        return &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
    };
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const unsigned char* block[4] = {at(2 * x, 2 * y), at(2 * x + 1, 2 * y), at(2 * x, 2 * y + 1),
                                             at(2 * x + 1, 2 * y + 1)};
            unsigned alpha = 0;
            unsigned colour[3] = {0, 0, 0};
            for (const unsigned char* p : block) {
                alpha += p[3];
                for (int c = 0; c < 3; ++c) colour[c] += p[c] * p[3];
            }
            unsigned char* q = &out.pixels[(static_cast<std::size_t>(y) * out.width + x) * 4];
            // Colours weighted by alpha, so that transparent pixels do not darken the edges.
            for (int c = 0; c < 3; ++c) q[c] = static_cast<unsigned char>(alpha ? (colour[c] + alpha / 2) / alpha : 0);
            q[3] = static_cast<unsigned char>((alpha + 2) / 4);
        }
    }
    return out;
}

}  // namespace

RgbaImage reduced_to(RgbaImage image, int min_size) {
    while (image.width / 2 >= std::max(min_size, 1) && image.height / 2 >= std::max(min_size, 1)) {
        image = halved(image);
    }
    return image;
}

}  // namespace tovarek
