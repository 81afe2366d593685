#pragma once

#include <string>
#include <string_view>

namespace tovarek {

bool is_valid_utf8(std::string_view bytes);

// Decodes bytes as UTF-8, replacing every invalid sequence with U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace tovarek
