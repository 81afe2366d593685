#pragma once

#include <string>

#include "screencapture/root_image.h"

namespace tovarek::helper {

// Encodes the image as PNG and writes it to path. A file that could not be written
// whole is removed again. False with a reason on failure.
bool write_png(const RgbImage& image, const std::string& path, std::string& error);

}  // namespace tovarek::helper
