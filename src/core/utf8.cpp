#include "core/utf8.h"

#include <cstdint>

namespace tovarek {
namespace {

// What a lead byte promises: the sequence length and the range its second byte must lie in
// (narrower than 80..BF where overlong forms, surrogates or code points above U+10FFFF would
// follow). length 0: not a lead byte.
struct Lead {
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
};

Lead classify(std::uint8_t b0) {
    if (b0 < 0x80) return {1};
    if (b0 >= 0xC2 && b0 <= 0xDF) return {2};
    if (b0 == 0xE0) return {3, 0xA0, 0xBF};
    if (b0 == 0xED) return {3, 0x80, 0x9F};
    if (b0 >= 0xE1 && b0 <= 0xEF) return {3};
    if (b0 == 0xF0) return {4, 0x90, 0xBF};
    if (b0 == 0xF4) return {4, 0x80, 0x8F};
    if (b0 >= 0xF1 && b0 <= 0xF3) return {4};
    return {};
}

// How many bytes at the start of s follow the lead byte's promise (at most its length).
std::size_t conforming_prefix(std::string_view s, const Lead& lead) {
    std::size_t i = 1;
    while (i < lead.length && i < s.size()) {
        const auto b = static_cast<std::uint8_t>(s[i]);
        const bool ok = (i == 1) ? (b >= lead.low && b <= lead.high) : (b >= 0x80 && b <= 0xBF);
        if (!ok) break;
        ++i;
    }
    return i;
}

// Length of the well-formed UTF-8 sequence at the start of s, or 0 if there is none.
std::size_t valid_sequence_length(std::string_view s) {
    const Lead lead = classify(static_cast<std::uint8_t>(s[0]));
    if (lead.length == 0) return 0;
    return conforming_prefix(s, lead) == lead.length ? lead.length : 0;
}


}  // namespace

DecodedCodePoint decode_next(std::string_view bytes) {
    const auto b0 = static_cast<std::uint8_t>(bytes[0]);
    if (b0 < 0x80) return {b0, 1, true, 0};
    const Lead lead = classify(b0);
    if (lead.length == 0) return {0xFFFD, 1, false, 0};
    const std::size_t conforming = conforming_prefix(bytes, lead);
    if (conforming < lead.length) return {0xFFFD, conforming, false, conforming};
    char32_t code_point = b0 & (0x7F >> lead.length);
    for (std::size_t i = 1; i < lead.length; ++i) {
        code_point = (code_point << 6) | (static_cast<std::uint8_t>(bytes[i]) & 0x3F);
    }
    return {code_point, lead.length, true, 0};
}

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
        const auto next = decode_next(bytes);
        if (next.valid) {
            out.append(bytes.substr(0, next.length));
        } else {
            out.append("\xEF\xBF\xBD");
        }
        bytes.remove_prefix(next.length);
    }
    return out;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string_view trim_leading_white_space(std::string_view text) {
    while (!text.empty()) {
        const auto next = decode_next(text);
        if (!is_white_space(next.code_point)) break;
        text.remove_prefix(next.length);
    }
    return text;
}

std::string_view trim_white_space(std::string_view text) {
    text = trim_leading_white_space(text);
    while (!text.empty()) {
        std::size_t start = text.size() - 1;
        while (start > 0 && !starts_code_point(text[start])) --start;
        if (!is_white_space(decode_next(text.substr(start)).code_point)) break;
        text.remove_suffix(text.size() - start);
    }
    return text;
}

}  // namespace tovarek
