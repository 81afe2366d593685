#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace tovarek {

// One face of a font file; index picks the face in a collection (.ttc), 0 otherwise.
struct FontFace {
    std::string path;
    int index = 0;

    // Spelled out: libc++ before 16 has no <=> for std::string, so a defaulted one is deleted.
    bool operator==(const FontFace&) const = default;
    bool operator<(const FontFace& other) const { return std::tie(path, index) < std::tie(other.path, other.index); }
};

// The system's own interface fonts as files, best first: the window's proportional font and the
// monospaced one. Each system's list is in the source that finds its fallbacks.
struct MainFontFiles {
    std::vector<std::string> proportional;
    std::vector<std::string> mono;
};
MainFontFiles main_font_files();

// A font of this system with an outline glyph for c, to stand behind the main font: what
// fontconfig finds on Linux, what CoreText falls back to on macOS, the first of a list of
// the Fonts folder's files that has it on Windows. Nothing when no font has
// one that the atlas can draw (colour bitmap fonts cannot be). Main thread only; may take some
// milliseconds, so each character is asked once.
std::optional<FontFace> fallback_face_for(char32_t c);

}  // namespace tovarek
