#pragma once

#include <span>

// The touchpad page that the agent serves to phone browsers, compiled into the program;
// the definitions are generated from assets/page/ and assets/icon.png.
namespace tovarek::page_files {

std::span<const unsigned char> index_html();
std::span<const unsigned char> touchpad_css();
std::span<const unsigned char> touchpad_js();
std::span<const unsigned char> pairing_js();
std::span<const unsigned char> sha256_js();  // js-sha256, vendored (assets/page/vendor/)
std::span<const unsigned char> nacl_js();    // tweetnacl, vendored (assets/page/vendor/)
std::span<const unsigned char> manifest();

// The home-screen icon: PNG, 1024 × 1024.
std::span<const unsigned char> icon_png();

}  // namespace tovarek::page_files
