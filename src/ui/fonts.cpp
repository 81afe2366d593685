#include "ui/fonts.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace tovarek {
namespace {

bool looks_like_a_font(std::string_view data) {
    // TrueType, Apple TrueType, OpenType with CFF outlines, font collection.
    static constexpr std::string_view tags[] = {{"\x00\x01\x00\x00", 4}, "true", "OTTO", "ttcf"};
    for (const auto tag : tags) {
        if (data.starts_with(tag)) return true;
    }
    return false;
}

const MappedFile* usable(const MappedFile& file) {
    return looks_like_a_font(file.bytes()) ? &file : nullptr;
}

constexpr char32_t replacement_box = 0x25A1;  // □, drawn for a character no font has

void* font_data(const MappedFile& file) {
    // ImGui only reads font data; the mapping is read-only.
    return const_cast<char*>(file.bytes().data());
}

unsigned read_u16(std::string_view data, std::size_t at) {
    return at + 2 <= data.size()
               ? static_cast<unsigned>(static_cast<unsigned char>(data[at])) << 8 | static_cast<unsigned char>(data[at + 1])
               : 0;
}

std::size_t read_u32(std::string_view data, std::size_t at) {
    return static_cast<std::size_t>(read_u16(data, at)) << 16 | read_u16(data, at + 2);
}

// The face's em as a share of its line height (hhea ascender - descender), which is what ImGui
// sizes a font by; 0 when the tables cannot be read. Fallback faces are sized to the main font's
// em, not to its line height: CJK fonts have taller lines and would otherwise come out small.
float em_per_line(std::string_view font, int index = 0) {
    const std::size_t base = font.starts_with("ttcf") ? read_u32(font, 12 + 4 * static_cast<std::size_t>(index)) : 0;
    const unsigned tables = read_u16(font, base + 4);
    unsigned units_per_em = 0;
    int ascender = 0;
    int descender = 0;
    for (unsigned i = 0; i < tables; ++i) {
        const std::size_t record = base + 12 + 16 * static_cast<std::size_t>(i);
        const std::string_view tag = record + 4 <= font.size() ? font.substr(record, 4) : "";
        const std::size_t offset = read_u32(font, record + 8);
        if (tag == "head") units_per_em = read_u16(font, offset + 18);
        if (tag == "hhea") {
            ascender = static_cast<std::int16_t>(read_u16(font, offset + 4));
            descender = static_cast<std::int16_t>(read_u16(font, offset + 6));
        }
    }
    const int line = ascender - descender;
    return units_per_em > 0 && line > 0 ? static_cast<float>(units_per_em) / static_cast<float>(line) : 0.0f;
}

std::string code_point_name(char32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

}  // namespace

FontBook::FontBook(float pixels_per_point, float coords_per_point) : pixels_per_point_(pixels_per_point) {
    const MainFontFiles main = main_font_files();
    for (const std::string& path : main.proportional) {
        if ((proportional_ = usable(file(path)))) break;
    }
    for (const std::string& path : main.mono) {
        if ((mono_ = usable(file(path)))) break;
    }
    // Glyphs baked in pixels, laid out in ImGui coordinates (points on macOS, pixels on X11).
    ImGui::GetIO().FontGlobalScale = coords_per_point / pixels_per_point;
    update();
}

FontBook::~FontBook() { disown_font_data(); }

// ImGui copies the data of a font it is not told it owns, once per size: 4 MB for one
// ordinary font file in six sizes, far more for a CJK collection. So the atlas is told that it
// owns the mapped files, and told otherwise again before it would free them.
void FontBook::disown_font_data() {
    if (ImGui::GetCurrentContext() == nullptr) return;
    for (ImFontConfig& config : ImGui::GetIO().Fonts->ConfigData) {
        for (const auto& [path, mapped] : files_) {
            if (!mapped.empty() && config.FontData == mapped.bytes().data()) config.FontDataOwnedByAtlas = false;
        }
    }
}

const MappedFile& FontBook::file(const std::string& path) {
    auto found = files_.find(path);
    if (found == files_.end()) found = files_.emplace(path, MappedFile(path)).first;
    return found->second;
}

ImFont* FontBook::add(const MappedFile& main, float points) {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    ImFontConfig config;
    config.SizePixels = points * pixels_per_point_;
    // Glyphs on whole pixels: a third of the atlas that horizontal oversampling takes.
    config.OversampleH = 1;
    config.PixelSnapH = true;
    config.GlyphRanges = ranges_.front().data();
    ImFont* font = nullptr;
    if (main.empty()) {
        font = atlas.AddFontDefault(&config);
    } else {
        config.FontDataOwnedByAtlas = true;  // see disown_font_data
        font = atlas.AddFontFromMemoryTTF(font_data(main), static_cast<int>(main.bytes().size()),
                                          config.SizePixels, &config);
    }
    // Kept by the build when the font has the glyph, else ImGui picks U+FFFD or "?".
    font->FallbackChar = static_cast<ImWchar>(replacement_box);
    // Each fallback face adds only the characters it was chosen for, at the main font's em.
    const float main_em = main.empty() ? 0.0f : em_per_line(main.bytes());
    const float main_size = config.SizePixels;
    std::size_t i = 1;
    for (const auto& [face, characters] : fallbacks_) {
        const MappedFile& data = file(face.path);
        const float em = em_per_line(data.bytes(), face.index);
        config.SizePixels = main_em > 0.0f && em > 0.0f ? main_size * main_em / em : main_size;
        config.MergeMode = true;
        config.FontDataOwnedByAtlas = true;
        config.FontNo = face.index;
        config.GlyphRanges = ranges_[i++].data();
        atlas.AddFontFromMemoryTTF(font_data(data), static_cast<int>(data.bytes().size()), config.SizePixels,
                                   &config);
    }
    return font;
}

void FontBook::bake() {
    static const MappedFile none("");
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    disown_font_data();
    atlas.Clear();
    atlas.Flags |= ImFontAtlasFlags_NoMouseCursors;  // the system draws the pointer
    ranges_.clear();
    ranges_.push_back(shown_.ranges());
    for (const auto& [face, characters] : fallbacks_) ranges_.push_back(ranges_of(characters));

    const MappedFile& proportional = proportional_ ? *proportional_ : none;
    // The body font comes first: ImGui draws with the atlas's first font by default.
    fonts_.body = add(proportional, 15.0f);
    fonts_.heading = add(proportional, 25.0f);
    fonts_.value = add(proportional, 20.0f);
    fonts_.button = add(proportional, 14.0f);
    fonts_.mono = add(mono_ ? *mono_ : none, 13.5f);
    fonts_.label = add(proportional, 12.0f);
    if (!atlas.Build() && !fallbacks_.empty()) {
        // A fallback face the atlas cannot read: without fallbacks its characters show as the replacement box.
        fallbacks_.clear();
        bake();
    }
}

void FontBook::rescale(float pixels_per_point, float coords_per_point) {
    pixels_per_point_ = pixels_per_point;
    ImGui::GetIO().FontGlobalScale = coords_per_point / pixels_per_point;
    rescaled_ = true;
}

bool FontBook::update() {
    if (!stale()) return false;
    rescaled_ = false;
    baked_size_ = shown_.size();
    bake();
    // Characters that no font so far has: each is looked up once in the system's fonts.
    bool found = false;
    for (const char32_t c : shown_.bmp()) {
        if (looked_up_[c]) continue;
        looked_up_.set(c);
        if (fonts_.body->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr) continue;
        const auto face = fallback_face_for(c);
        if (!face || !usable(file(face->path))) continue;
        fallbacks_[*face].push_back(c);
        found = true;
    }
    if (found) bake();
    return true;
}

std::string FontBook::missing() const {
    std::string out;
    // Appended piece by piece: GCC 12 warns (-Wrestrict, wrongly) on a literal plus a temporary here.
    const auto note = [&out](char32_t c) {
        if (!out.empty()) out += ' ';
        out += code_point_name(c);
    };
    for (const char32_t c : shown_.bmp()) {
        if (fonts_.body->FindGlyphNoFallback(static_cast<ImWchar>(c)) == nullptr) note(c);
    }
    for (const char32_t c : shown_.beyond_bmp()) note(c);
    return out;
}

}  // namespace tovarek
