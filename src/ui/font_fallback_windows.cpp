// Windows: the interface fonts and the fallbacks from the system's Fonts folder. Windows has no
// font matching service that names a file, so the fallbacks are a list of the fonts Windows
// ships for each script, best first; the first that exists and has the character wins.
#include "ui/font_fallback.h"

#include <array>
#include <map>
#include <memory>
#include <string_view>

#include "platform/windows/folders.h"
#include "ui/mapped_file.h"

// The same TrueType reader as the font atlas's, private to this file.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <imstb_truetype.h>

namespace tovarek {
namespace {

// Segoe UI first (Latin, Greek, Cyrillic, Arabic, Hebrew...), then the symbols and emoji, the
// East Asian fonts (Simplified and Traditional Chinese, Japanese, Korean), the Indic, Thai and
// Southeast Asian ones, the other scripts Windows 10 and 11 ship, and last what older systems
// or Wine have.
constexpr std::array<std::string_view, 33> fallback_files = {
    "segoeui.ttf",   "seguisym.ttf", "seguiemj.ttf", "msyh.ttc",     "msjh.ttc",     "YuGothM.ttc",
    "meiryo.ttc",    "malgun.ttf",   "Nirmala.ttf",  "LeelawUI.ttf", "mmrtext.ttf",  "ebrima.ttf",
    "gadugi.ttf",    "himalaya.ttf", "taile.ttf",    "phagspa.ttf",  "msyi.ttf",     "monbaiti.ttf",
    "javatext.ttf",  "seguihis.ttf", "sylfaen.ttf",  "arial.ttf",    "tahoma.ttf",   "simsun.ttc",
    "mingliub.ttc",  "msgothic.ttc", "gulim.ttc",    "batang.ttc",   "arialuni.ttf", "micross.ttf",
    "segoepr.ttf",   "cambria.ttc",  "consola.ttf",
};

std::string fonts_folder_path() {
    static const std::string folder = [] {
        const auto found = windows::fonts_folder();
        return found ? found->string() : std::string("C:\\Windows\\Fonts");
    }();
    return folder;
}

std::string font_path(std::string_view file) { return fonts_folder_path() + "\\" + std::string(file); }

// A font file read once, its first face ready for glyph lookups.
struct LoadedFont {
    MappedFile file;
    stbtt_fontinfo info{};
    bool ready = false;

    explicit LoadedFont(const std::string& path) : file(path) {
        if (file.empty()) return;
        const auto* data = reinterpret_cast<const unsigned char*>(file.bytes().data());
        const int offset = stbtt_GetFontOffsetForIndex(data, 0);
        ready = offset >= 0 && stbtt_InitFont(&info, data, offset) != 0;
    }
};

}  // namespace

MainFontFiles main_font_files() {
    return {{font_path("segoeui.ttf"), font_path("arial.ttf"), font_path("tahoma.ttf")},
            {font_path("consola.ttf"), font_path("cour.ttf")}};
}

std::optional<FontFace> fallback_face_for(char32_t c) {
    // Kept for the run: each file is mapped, not read, and asked again for later characters.
    static std::map<std::string_view, std::unique_ptr<LoadedFont>> loaded;
    for (const std::string_view name : fallback_files) {
        auto& font = loaded[name];
        if (!font) font = std::make_unique<LoadedFont>(font_path(name));
        if (font->ready && stbtt_FindGlyphIndex(&font->info, static_cast<int>(c)) != 0) {
            return FontFace{font_path(name), 0};
        }
    }
    return std::nullopt;
}

}  // namespace tovarek
