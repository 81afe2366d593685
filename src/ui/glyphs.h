#pragma once

#include <bitset>
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include <imgui.h>

namespace tovarek {

// The characters the window has been asked to show, so that the font atlas holds glyphs for
// exactly these. The atlas addresses the Basic Multilingual Plane only (16-bit ImWchar):
// characters above it are kept apart, for the report; ImGui reads them as U+FFFD, which is
// then drawn as the replacement box like any character no font has.
class GlyphSet {
public:
    GlyphSet();

    // Adds every character of the UTF-8 text (an invalid sequence counts as U+FFFD).
    // True when one of them was new.
    bool add(std::string_view utf8);

    bool contains(char32_t c) const { return c < plane_size ? bmp_[c] : beyond_.contains(c); }

    // How many characters it holds; it only grows, so a changed size means new characters.
    std::size_t size() const { return bmp_.count() + beyond_.size(); }

    // The characters of the Basic Multilingual Plane, ascending.
    std::vector<char32_t> bmp() const;
    // The characters above it, ascending.
    const std::set<char32_t>& beyond_bmp() const { return beyond_; }

    // The Basic Multilingual Plane's characters as ImGui glyph ranges: pairs of first and
    // last character, ending with 0.
    std::vector<ImWchar> ranges() const;

private:
    static constexpr std::size_t plane_size = 0x10000;
    std::bitset<plane_size> bmp_;
    std::set<char32_t> beyond_;
};

// The characters of a UTF-8 text; U+FFFD for each invalid sequence.
std::vector<char32_t> code_points(std::string_view utf8);

// ImGui glyph ranges (pairs of first and last, ending with 0) covering the given characters.
std::vector<ImWchar> ranges_of(std::vector<char32_t> characters);

}  // namespace tovarek
