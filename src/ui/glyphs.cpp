#include "ui/glyphs.h"

#include <algorithm>

namespace tovarek {
namespace {

constexpr char32_t replacement = 0xFFFD;

// The length of the UTF-8 sequence that starts with byte, or 0 if no sequence starts with it.
int sequence_length(unsigned char byte) {
    if (byte < 0x80) return 1;
    if (byte >= 0xC2 && byte <= 0xDF) return 2;
    if (byte >= 0xE0 && byte <= 0xEF) return 3;
    if (byte >= 0xF0 && byte <= 0xF4) return 4;
    return 0;
}

}  // namespace

std::vector<char32_t> code_points(std::string_view utf8) {
    std::vector<char32_t> out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = sequence_length(lead);
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        int taken = 1;
        bool valid = length != 0 && i + length <= utf8.size();
        for (; valid && taken < length; ++taken) {
            const auto next = static_cast<unsigned char>(utf8[i + taken]);
            if ((next & 0xC0) != 0x80) valid = false;
            else c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        if (valid && ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
                      (length == 4 && (c < 0x10000 || c > 0x10FFFF)))) {
            valid = false;
        }
        out.push_back(valid ? c : replacement);
        i += valid ? length : 1;
    }
    return out;
}

std::vector<ImWchar> ranges_of(std::vector<char32_t> characters) {
    std::sort(characters.begin(), characters.end());
    std::vector<ImWchar> ranges;
    for (const char32_t c : characters) {
        if (c == 0 || c > 0xFFFF) continue;
        if (!ranges.empty() && (ranges.back() == c || ranges.back() + 1u == c)) {
            ranges.back() = static_cast<ImWchar>(c);
        } else {
            ranges.push_back(static_cast<ImWchar>(c));
            ranges.push_back(static_cast<ImWchar>(c));
        }
    }
    ranges.push_back(0);
    return ranges;
}

GlyphSet::GlyphSet() {
    // Printable ASCII always: any fixed English label then draws from the first frame on,
    // also one that reaches ImGui without passing through add().
    for (char32_t c = 0x20; c < 0x7F; ++c) bmp_.set(c);
    // What is drawn for a character no font has: a white square.
    bmp_.set(0x25A1);
}

bool GlyphSet::add(std::string_view utf8) {
    bool added = false;
    for (const char32_t c : code_points(utf8)) {
        if (c < 0x20 || contains(c)) continue;
        if (c < plane_size) bmp_.set(c);
        else beyond_.insert(c);
        added = true;
    }
    return added;
}

std::vector<char32_t> GlyphSet::bmp() const {
    std::vector<char32_t> out;
    for (char32_t c = 0; c < plane_size; ++c) {
        if (bmp_[c]) out.push_back(c);
    }
    return out;
}

std::vector<ImWchar> GlyphSet::ranges() const { return ranges_of(bmp()); }

}  // namespace tovarek
