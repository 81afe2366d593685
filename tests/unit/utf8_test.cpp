// Decoding, encoding and trimming UTF-8 text from the phone.
#include <gtest/gtest.h>

#include <string>

#include "core/utf8.h"

namespace tovarek {
namespace {

// A bad sequence is replaced by one U+FFFD. A cut-short but well-begun sequence counts as one,
// while the bytes of an encoded surrogate or an overlong form are each replaced alone.
TEST(Utf8, LossyDecodingReplacesEachBadSequence) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"\xE2\x82", "\xEF\xBF\xBD"},              // truncated euro sign: one replacement
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong slash
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode_utf8_lossy(c.in), c.out) << c.in;
        // Text is valid exactly when lossy decoding leaves it unchanged, so the same rows check
        // both functions.
        EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.in;
    }
}

// For a bad sequence, length is how many bytes to skip and fault_at is the offset of the byte that
// broke it. A bad lead byte gives 1 and 0, and a good lead whose second byte is out of range gives
// 1 and 1.
TEST(Utf8, DecodesOneCodePointOrSaysWhereItBreaks) {
    struct Case {
        std::string in;
        char32_t code_point;
        std::size_t length;
        bool valid;
        std::size_t fault_at;
    };
    const Case cases[] = {
        {"a", U'a', 1, true, 0},
        {"\xC3\xA9x", U'\u00E9', 2, true, 0},
        {"\xE2\x82\xAC", U'\u20AC', 3, true, 0},
        {"\xF0\x9F\x98\x80", U'\U0001F600', 4, true, 0},
        {"\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4, true, 0},
        {"\x80", 0xFFFD, 1, false, 0},          // a continuation byte first
        {"\xC0\xAF", 0xFFFD, 1, false, 0},     // overlong lead
        {"\xE2\x82", 0xFFFD, 2, false, 2},     // cut short
        {"\xE2\x82x", 0xFFFD, 2, false, 2},    // broken by an ASCII byte
        {"\xED\xA0\x80", 0xFFFD, 1, false, 1}, // surrogate
        {"\xF4\x90\x80\x80", 0xFFFD, 1, false, 1}, // above U+10FFFF
    };
    for (const auto& c : cases) {
        const auto d = decode_next(c.in);
        EXPECT_EQ(d.code_point, c.code_point) << c.in;
        EXPECT_EQ(d.length, c.length) << c.in;
        EXPECT_EQ(d.valid, c.valid) << c.in;
        EXPECT_EQ(d.fault_at, c.fault_at) << c.in;
        // Each valid code point is encoded again and must give back exactly the bytes it was
        // decoded from.
        if (c.valid) {
            std::string encoded;
            append_utf8(encoded, c.code_point);
            EXPECT_EQ(encoded, c.in.substr(0, c.length)) << c.in;
        }
    }
}

// Only white space is removed: multi-byte white space goes from both ends, and
// trim_leading_white_space keeps the trailing part.
TEST(Utf8, TrimsUnicodeWhiteSpace) {
    struct Case {
        std::string in, trimmed, leading_trimmed;
    };
    const Case cases[] = {
        {"", "", ""},
        {" \t\n\r\v\f", "", ""},
        {"\xC2\xA0" "a b\xE3\x80\x80", "a b", "a b\xE3\x80\x80"},
        {"\xE2\x80\xAFx\xC2\x85", "x", "x\xC2\x85"},
        {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},  // zero width space is not white space
        {"Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trim_white_space(c.in), c.trimmed) << c.in;
        EXPECT_EQ(trim_leading_white_space(c.in), c.leading_trimmed) << c.in;
    }
    // Spaces and separators beyond ASCII count as white space.
    for (const char32_t c : {U'\u1680', U'\u2000', U'\u200A', U'\u2028', U'\u2029', U'\u205F'}) {
        EXPECT_TRUE(is_white_space(c)) << static_cast<unsigned>(c);
    }
    // Format characters and ASCII controls other than the usual white space do not.
    for (const char32_t c : {U'\u180E', U'\u200B', U'\uFEFF', U'\u0008', U'\u001F'}) {
        EXPECT_FALSE(is_white_space(c)) << static_cast<unsigned>(c);
    }
}

}  // namespace
}  // namespace tovarek
