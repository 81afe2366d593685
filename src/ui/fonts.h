#pragma once

#include <string>

#include <imgui.h>

namespace tovarek {

// One font baked per text size the window uses, so that every size is drawn from its
// own crisp glyphs rather than a scaled bitmap. Sizes in points.
struct Fonts {
    ImFont* heading = nullptr;  // 25, proportional
    ImFont* value = nullptr;    // 20, proportional: summary card values
    ImFont* body = nullptr;     // 15, proportional
    ImFont* button = nullptr;   // 14, proportional
    ImFont* mono = nullptr;     // 13.5, monospace
    ImFont* label = nullptr;    // 12, proportional: summary card labels

    // The font files' bytes; the atlas reads them whenever it is built.
    std::string proportional_data;
    std::string mono_data;
};

// Adds the fonts to the current ImGui context's atlas. Glyphs are baked at pixels_per_point
// pixels per point and drawn at coords_per_point ImGui coordinates per point.
// The system's font is used where it exists (SF on macOS, DejaVu on Linux), else ImGui's own.
Fonts load_fonts(float pixels_per_point, float coords_per_point);

}  // namespace tovarek
