#pragma once

#include <string>

#include "core/result.h"
#include "screencapture/root_image.h"

namespace tovarek::helper {

// Encodes the image as PNG and writes it to path. A file that could not be written
// whole is removed again.
Result<void> write_png(const RgbImage& image, const std::string& path);

}  // namespace tovarek::helper
