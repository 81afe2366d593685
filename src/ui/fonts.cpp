#include "ui/fonts.h"

#include <array>
#include <fstream>
#include <iterator>
#include <string_view>

namespace tovarek {
namespace {

constexpr std::array<const char*, 2> PROPORTIONAL_FILES = {
    "/System/Library/Fonts/SFNS.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};
constexpr std::array<const char*, 2> MONO_FILES = {
    "/System/Library/Fonts/SFNSMono.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
};

bool looks_like_a_font(std::string_view data) {
    // TrueType, Apple TrueType, OpenType with CFF outlines, font collection.
    static constexpr std::string_view tags[] = {{"\x00\x01\x00\x00", 4}, "true", "OTTO", "ttcf"};
    for (const auto tag : tags) {
        if (data.starts_with(tag)) return true;
    }
    return false;
}

// The bytes of the first file in the list that reads whole and looks like a font; empty if none.
template <std::size_t N>
std::string read_first_font(const std::array<const char*, N>& paths) {
    for (const char* path : paths) {
        std::ifstream file(path, std::ios::binary);
        if (!file) continue;
        std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (!file.bad() && looks_like_a_font(data)) return data;
    }
    return {};
}

// Phone names shown in the body font: Latin, Greek and Cyrillic letters, and the general
// punctuation of names such as Ana’s iPhone and of the approval prompt's quotes.
constexpr ImWchar body_glyphs[] = {0x0020, 0x024F, 0x0370, 0x04FF, 0x2000, 0x206F, 0};

ImFont* add_font(std::string& data, float points, float pixels_per_point, const ImWchar* glyphs = nullptr) {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    ImFontConfig config;
    config.SizePixels = points * pixels_per_point;
    config.GlyphRanges = glyphs;
    if (data.empty()) return atlas.AddFontDefault(&config);
    config.FontDataOwnedByAtlas = false;
    return atlas.AddFontFromMemoryTTF(data.data(), static_cast<int>(data.size()),
                                      config.SizePixels, &config);
}

}  // namespace

Fonts load_fonts(float pixels_per_point, float coords_per_point) {
    Fonts fonts;
    fonts.proportional_data = read_first_font(PROPORTIONAL_FILES);
    fonts.mono_data = read_first_font(MONO_FILES);

    // The body font comes first: ImGui draws with the atlas's first font by default.
    fonts.body = add_font(fonts.proportional_data, 15.0f, pixels_per_point, body_glyphs);
    fonts.heading = add_font(fonts.proportional_data, 25.0f, pixels_per_point);
    fonts.value = add_font(fonts.proportional_data, 20.0f, pixels_per_point);
    fonts.button = add_font(fonts.proportional_data, 14.0f, pixels_per_point);
    fonts.mono = add_font(fonts.mono_data, 13.5f, pixels_per_point);
    fonts.label = add_font(fonts.proportional_data, 12.0f, pixels_per_point);

    // Glyphs baked in pixels, laid out in ImGui coordinates (points on macOS, pixels on X11).
    ImGui::GetIO().FontGlobalScale = coords_per_point / pixels_per_point;
    return fonts;
}

}  // namespace tovarek
