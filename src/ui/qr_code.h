#pragma once

#include <string_view>
#include <vector>

#include "core/result.h"

namespace tovarek {

// Modules of light margin on each side, as the QR standard asks, so that cameras find the code.
inline constexpr int qr_quiet_zone = 4;

// A QR code's modules, without the quiet zone around them.
struct QrCode {
    int size = 0;            // modules per side
    std::vector<bool> dark;  // size × size, row by row from the top left

    bool is_dark(int x, int y) const { return dark[static_cast<std::size_t>(y * size + x)]; }
};

// The QR code of text in byte mode with error correction level M (readable with a
// fifteenth of it damaged), in the smallest version that holds it; an error when text is
// empty or too long for any version.
Result<QrCode> encode_qr(std::string_view text);

}  // namespace tovarek
