#include "core/utf8.h"

#include <cstdint>

namespace tovarek {
namespace {

// Length of the well-formed UTF-8 sequence at the start of s, or 0 if there is none
// (overlong forms, surrogates and code points above U+10FFFF are ill-formed).
std::size_t valid_sequence_length(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t b0 = byte(0);
    if (b0 < 0x80) return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0) low = 0xA0;
        if (b0 == 0xED) high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) low = 0x90;
        if (b0 == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (s.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

// How many bytes of an ill-formed sequence one U+FFFD replaces: the longest
// prefix that could still have started a valid sequence, at least one byte.
std::size_t invalid_prefix_length(std::string_view s) {
    const auto b0 = static_cast<std::uint8_t>(s[0]);
    std::size_t expected = 0;
    std::uint8_t low = 0x80, high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        expected = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        expected = 3;
        if (b0 == 0xE0) low = 0xA0;
        if (b0 == 0xED) high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        expected = 4;
        if (b0 == 0xF0) low = 0x90;
        if (b0 == 0xF4) high = 0x8F;
    } else {
        return 1;
    }
    std::size_t i = 1;
    while (i < expected && i < s.size()) {
        const auto b = static_cast<std::uint8_t>(s[i]);
        const bool ok = (i == 1) ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
        if (!ok) break;
        ++i;
    }
    return i;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t n = valid_sequence_length(bytes);
        if (n == 0) return false;
        bytes.remove_prefix(n);
    }
    return true;
}

std::string decode_utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        std::size_t n = valid_sequence_length(bytes);
        if (n > 0) {
            out.append(bytes.substr(0, n));
        } else {
            out.append("\xEF\xBF\xBD");
            n = invalid_prefix_length(bytes);
        }
        bytes.remove_prefix(n);
    }
    return out;
}

}  // namespace tovarek
