#pragma once

#include <span>

// The images compiled into the program; the definitions are generated from assets/*.png.
namespace tovarek::assets {

// The application icon: PNG, 1024 × 1024, 8-bit RGB.
std::span<const unsigned char> app_icon_png();

// The panel's header image: PNG, 1024 × 1024, 8-bit RGBA.
std::span<const unsigned char> header_icon_png();

}  // namespace tovarek::assets
