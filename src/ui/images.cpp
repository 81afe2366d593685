#include "ui/images.h"

#include <climits>
#include <memory>

// The decoder is private to this file, so it cannot clash with another copy of stb_image.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image.h>
#pragma GCC diagnostic pop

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

}  // namespace tovarek
