#include "ui/images.h"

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

}  // namespace tovarek
