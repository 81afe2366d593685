#pragma once

#include <string_view>

#include <imgui.h>

#include "ui/color.h"
#include "ui/fonts.h"
#include "ui/glyphs.h"

namespace tovarek {

// What drawing needs beyond ImGui's current context: the baked fonts, where drawn texts
// register their characters (so that the atlas gets their glyphs), and the size of a point.
// The widgets below register what they draw; text given to ImGui directly must be added to
// shown first unless it is printable ASCII.
struct DrawContext {
    const Fonts& fonts;
    GlyphSet& shown;
    float coords_per_point = 1.0f;

    // n points in ImGui coordinates.
    float pt(float n) const { return n * coords_per_point; }
};

// none: one line; at_panel_edge: wrapped at the panel's right edge; inside: wrapped where the
// caller's PushTextWrapPos says.
enum class Wrap { none, at_panel_edge, inside };

// A text label in the given font and colour.
void text(const DrawContext& ui, ImFont* font, Rgb color, std::string_view content, Wrap wrap);

// The size of content on one line (no wrapping) in font, in ImGui coordinates.
ImVec2 text_size(ImFont* font, std::string_view content);

// The height of one line of text in font, in ImGui coordinates.
float line_height(ImFont* font);

// Empty space of n points below the previous item, on top of the item spacing.
void add_space(const DrawContext& ui, float n);

// A horizontal line across the panel, 1 point thick, in the middle of a strip 6 points high.
void separator(const DrawContext& ui);

// A push button in the button font. True in the frame in which it was clicked.
bool push_button(const DrawContext& ui, const char* label);

// A push button that shows, in the selection's colour, that it is the current choice.
bool choice_button(const DrawContext& ui, const char* label, bool chosen);

// One cell of the status grid: label (12 points) above value (20 points), no frame.
void summary_card(const DrawContext& ui, std::string_view label, std::string_view value);

// The size summary_card(ui, label, value) takes, in ImGui coordinates.
ImVec2 summary_card_size(const DrawContext& ui, std::string_view label, std::string_view value);

}  // namespace tovarek
