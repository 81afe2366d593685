#pragma once

#include <bitset>
#include <map>
#include <string>
#include <vector>

#include <imgui.h>

#include "ui/font_fallback.h"
#include "ui/glyphs.h"
#include "ui/mapped_file.h"

namespace tovarek {

// One font per text size the window uses, so that every size is drawn from its own crisp
// glyphs rather than a scaled bitmap. Sizes in points. Valid until the next FontBook::update
// that rebuilds the atlas.
struct Fonts {
    ImFont* heading = nullptr;  // 25, proportional
    ImFont* value = nullptr;    // 20, proportional: summary card values
    ImFont* body = nullptr;     // 15, proportional
    ImFont* button = nullptr;   // 14, proportional
    ImFont* mono = nullptr;     // 13.5, monospace
    ImFont* label = nullptr;    // 12, proportional: summary card labels
};

// The fonts of the current ImGui context's atlas, baked for the characters the window shows
// and nothing else: printable ASCII from the start, every other character once a frame has
// drawn it. A character no font has is drawn as a white square, U+25A1. Behind the main font (SF on macOS, DejaVu on Linux, else ImGui's own) stand the
// system's fonts for the characters it lacks. Main thread only.
class FontBook {
public:
    // Maps the main font files and bakes the atlas. Glyphs are baked at pixels_per_point pixels
    // per point and drawn at coords_per_point ImGui coordinates per point.
    FontBook(float pixels_per_point, float coords_per_point);
    FontBook(FontBook&&) = default;
    FontBook& operator=(FontBook&&) = delete;
    ~FontBook();

    const Fonts& fonts() const { return fonts_; }
    // Where every text that is drawn registers its characters.
    GlyphSet& shown() { return shown_; }

    // Outside a frame: bakes the atlas anew if frames have shown characters it was not baked
    // for, looking up a fallback font for each one the fonts so far lack. True when it did,
    // and the atlas's texture must be uploaded again. Fonts pointers change then.
    bool update();

    // The window moved to a display of another scale: the atlas is baked anew at the next
    // update(), for pixels_per_point, and drawn at coords_per_point.
    void rescale(float pixels_per_point, float coords_per_point);

    // Whether frames have shown characters the atlas was not baked for.
    bool stale() const { return rescaled_ || shown_.size() != baked_size_; }

    // The characters shown that the atlas has no glyph for, as "U+XXXX" words ("" if none);
    // they are drawn as the replacement box, U+25A1.
    std::string missing() const;

private:
    void bake();
    void disown_font_data();
    ImFont* add(const MappedFile& main, float points);
    const MappedFile& file(const std::string& path);

    float pixels_per_point_;
    std::map<std::string, MappedFile> files_;
    const MappedFile* proportional_ = nullptr;
    const MappedFile* mono_ = nullptr;
    GlyphSet shown_;
    std::size_t baked_size_ = 0;
    bool rescaled_ = false;  // baked for another scale than the window's
    std::bitset<0x10000> looked_up_;                        // asked for a fallback already
    std::map<FontFace, std::vector<char32_t>> fallbacks_;   // face -> the characters it serves
    std::vector<std::vector<ImWchar>> ranges_;              // the atlas points into these
    Fonts fonts_;
};

}  // namespace tovarek
