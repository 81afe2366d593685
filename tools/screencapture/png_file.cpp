#include "screencapture/png_file.h"

#include <stb_image_write.h>

#include <cstdio>
#include <fstream>
#include <vector>

namespace tovarek::helper {
namespace {

void append_bytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

Result<void> write_png(const RgbImage& image, const std::string& path) {
    std::vector<unsigned char> png;
    if (!stbi_write_png_to_func(append_bytes, &png, image.width, image.height, 3, image.pixels.data(),
                                image.width * 3)) {
        return Error{"cannot encode the PNG"};
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        return Error{"cannot open " + path + " for writing"};
    }
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    file.close();
    if (!file) {
        std::remove(path.c_str());
        return Error{"cannot write " + path};
    }
    return {};
}

}  // namespace tovarek::helper
