#pragma once

#include <cstdint>

namespace tovarek {

// An opaque 8-bit sRGB colour.
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    bool operator==(const Rgb&) const = default;
};

}  // namespace tovarek
