#pragma once

// UTF-8: decoding, checking, white space and counting, for every part that reads text.

#include <cstddef>
#include <string>
#include <string_view>

namespace tovarek {

// The code point at the start of some bytes, or where they stop being UTF-8.
struct DecodedCodePoint {
    char32_t code_point = 0;  // U+FFFD when the bytes are ill-formed
    // Bytes taken: the whole sequence, or for an ill-formed one the bytes that a single
    // U+FFFD replaces (at least one).
    std::size_t length = 0;
    bool valid = false;
    // Ill-formed only: where the first byte that does not fit stands; 0 when the first byte
    // starts no sequence, bytes.size() when the sequence is cut short.
    std::size_t fault_at = 0;
};

// Requires non-empty bytes. Overlong forms, surrogates and values above U+10FFFF are ill-formed.
DecodedCodePoint decode_next(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

// Decodes bytes as UTF-8, replacing every ill-formed sequence with U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

// Appends the UTF-8 form of a code point (at most U+10FFFF).
void append_utf8(std::string& out, char32_t code_point);

// The Unicode White_Space property.
bool is_white_space(char32_t code_point);

// Valid UTF-8 without the white space at its start, or at both ends.
std::string_view trim_leading_white_space(std::string_view text);
std::string_view trim_white_space(std::string_view text);

// The characters no key types: the C0 controls other than tab, line feed and carriage return,
// DEL, and the C1 controls. Typed text leaves them out and types the rest.
constexpr bool no_key_types(char32_t c) {
    return (c < 0x20 && c != U'\t' && c != U'\n' && c != U'\r') || (c >= 0x7F && c <= 0x9F);
}

// True for a byte that begins a code point rather than continuing one.
constexpr bool starts_code_point(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

}  // namespace tovarek
