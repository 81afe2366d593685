// macOS text chunking in plain C++: built on every system, so that the tests run it on Linux too.
#include "platform/macos/text_chunks.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tovarek::platform::macos {
namespace {

// Code points that attach to the one before: the combining mark blocks and the common scripts'
// vowel signs and marks, variation selectors, emoji modifiers (skin tones), tags, the combining
// enclosing keycap and the zero width joiner itself.
constexpr std::array<std::pair<char32_t, char32_t>, 36> extending{{
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05C7}, {0x0610, 0x061A},
    {0x064B, 0x065F}, {0x0670, 0x0670}, {0x06D6, 0x06ED}, {0x0900, 0x0903}, {0x093A, 0x094F},
    {0x0951, 0x0957}, {0x0962, 0x0963}, {0x0981, 0x0983}, {0x09BC, 0x09D7}, {0x0A01, 0x0A03},
    {0x0A3C, 0x0A51}, {0x0B01, 0x0B03}, {0x0B3C, 0x0B57}, {0x0BBE, 0x0BCD}, {0x0C00, 0x0C04},
    {0x0C3E, 0x0C56}, {0x0D00, 0x0D03}, {0x0D3E, 0x0D57}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A},
    {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200D, 0x200D}, {0x20D0, 0x20FF},
    {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0x1F3FB, 0x1F3FF}, {0xE0020, 0xE007F},
    {0xE0100, 0xE01EF},
}};

bool extends(char32_t c) {
    return std::any_of(extending.begin(), extending.end(),
                       [c](const auto& range) { return c >= range.first && c <= range.second; });
}

bool regional_indicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

constexpr char32_t zero_width_joiner = 0x200D;

std::size_t units(char32_t c) { return c > 0xFFFF ? 2 : 1; }

void append(std::u16string& out, char32_t c) {
    if (c > 0xFFFF) {
        const char32_t v = c - 0x10000;
        out += static_cast<char16_t>(0xD800 + (v >> 10));
        out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
        out += static_cast<char16_t>(c);
    }
}

}  // namespace

bool continues_grapheme(char32_t before, char32_t c, std::size_t regional_indicators_before) {
    if (extends(c)) return true;
    if (before == zero_width_joiner) return true;
    return regional_indicator(c) && regional_indicators_before % 2 == 1;
}

std::vector<std::u16string> unicode_chunks(std::u32string_view text, std::size_t max_units) {
    std::vector<std::u16string> chunks;
    std::u16string chunk;
    const auto end_chunk = [&] {
        if (!chunk.empty()) chunks.push_back(std::move(chunk));
        chunk.clear();
    };
    std::size_t regional_run = 0;
    for (std::size_t start = 0; start < text.size();) {
        // One grapheme: [start, end).
        std::size_t end = start + 1;
        std::size_t size = units(text[start]);
        regional_run = regional_indicator(text[start]) ? 1 : 0;
        while (end < text.size() && continues_grapheme(text[end - 1], text[end], regional_run)) {
            regional_run = regional_indicator(text[end]) ? regional_run + 1 : 0;
            size += units(text[end]);
            ++end;
        }
        if (chunk.size() + size > max_units) end_chunk();
        for (std::size_t i = start; i < end; ++i) {
            // Only a grapheme longer than a whole chunk gets here with a full chunk.
            if (chunk.size() + units(text[i]) > max_units) end_chunk();
            append(chunk, text[i]);
        }
        start = end;
    }
    end_chunk();
    return chunks;
}

}  // namespace tovarek::platform::macos
