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

// How many bytes of an ill-formed sequence one U+FFFD replaces: the longest prefix that could
// still have started a valid sequence, at least one byte.
std::size_t invalid_prefix_length(std::string_view s) {
    const Lead lead = classify(static_cast<std::uint8_t>(s[0]));
    if (lead.length == 0) return 1;
    return conforming_prefix(s, lead);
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
