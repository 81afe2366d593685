#include "ui/glyphs.h"

#include <algorithm>

#include "core/utf8.h"

namespace tovarek {

std::vector<char32_t> code_points(std::string_view utf8) {
    std::vector<char32_t> out;
    while (!utf8.empty()) {
        const DecodedCodePoint next = decode_next(utf8);
        out.push_back(next.code_point);
        utf8.remove_prefix(next.length);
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
