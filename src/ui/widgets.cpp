#include "ui/widgets.h"

#include <algorithm>
#include <cmath>

#include <imgui_internal.h>  // ImRect and the keyboard focus highlight

#include "ui/style.h"

namespace tovarek {
namespace {

constexpr float card_gap = 2.0f;  // points between a card's label and its value

}  // namespace

ImVec2 text_size(ImFont* font, std::string_view s) {
    ImGui::PushFont(font);
    const ImVec2 size = ImGui::CalcTextSize(s.data(), s.data() + s.size());
    ImGui::PopFont();
    return size;
}

void text(const DrawContext& ui, ImFont* font, Rgb color, std::string_view s, Wrap wrap) {
    ui.shown.add(s);
    ImGui::PushFont(font);
    ImGui::PushStyleColor(ImGuiCol_Text, to_imvec4(color));
    // A wrap position of 0 means the right edge of the panel's content area.
    if (wrap == Wrap::at_panel_edge) ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(s.data(), s.data() + s.size());
    if (wrap == Wrap::at_panel_edge) ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

float line_height(ImFont* font) {
    ImGui::PushFont(font);
    const float height = ImGui::GetTextLineHeight();
    ImGui::PopFont();
    return height;
}

void add_space(const DrawContext& ui, float n) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + ui.pt(n)); }

void separator(const DrawContext& ui) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::Dummy(ImVec2(width, ui.pt(6.0f)));
    // A whole coordinate: ImGui puts lines on the pixel centre itself, so it stays one pixel.
    const float y = std::floor(origin.y + ui.pt(3.0f));
    ImGui::GetWindowDrawList()->AddLine(ImVec2(origin.x, y), ImVec2(origin.x + width, y),
                                        to_imu32(palette::separator), ui.pt(1.0f));
}

bool push_button(const DrawContext& ui, const char* label) { return choice_button(ui, label, false); }

bool choice_button(const DrawContext& ui, const char* label, bool chosen) {
    ui.shown.add(label);
    const ImVec2 label_size = text_size(ui.fonts.button, label);
    const ImVec2 padding = ImGui::GetStyle().FramePadding;
    const bool clicked = ImGui::InvisibleButton(
        label, ImVec2(label_size.x + 2 * padding.x, label_size.y + 2 * padding.y));
    const bool held = ImGui::IsItemActive();
    const bool hovered = ImGui::IsItemHovered();

    // Hovered and pressed buttons grow by a point on each side and get an outline.
    ImRect frame(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    const ImRect item = frame;
    if (held || hovered) frame.Expand(ui.pt(1.0f));
    const Rgb fill = held ? palette::button_pressed
                     : chosen ? palette::selection_fill
                     : hovered ? palette::button_hovered
                               : palette::button_inactive;
    const float rounding = ui.pt(hovered && !held ? 3.0f : 2.0f);
    ImDrawList& draw = *ImGui::GetWindowDrawList();
    draw.AddRectFilled(frame.Min, frame.Max, to_imu32(fill), rounding);
    if (held || hovered) {
        const Rgb outline = held ? palette::button_pressed_outline : palette::button_hovered_outline;
        draw.AddRect(frame.Min, frame.Max, to_imu32(outline), rounding, 0, ui.pt(1.0f));
    }
    ImGui::RenderNavHighlight(item, ImGui::GetItemID());

    ImGui::PushFont(ui.fonts.button);
    draw.AddText(ImVec2(item.Min.x + padding.x, item.Min.y + padding.y), to_imu32(palette::text), label);
    ImGui::PopFont();
    return clicked;
}

void summary_card(const DrawContext& ui, std::string_view label, std::string_view value) {
    ImGui::BeginGroup();
    text(ui, ui.fonts.label, palette::card_label, label, Wrap::none);
    add_space(ui, card_gap);
    text(ui, ui.fonts.value, palette::bright_text, value, Wrap::none);
    ImGui::EndGroup();
}

ImVec2 summary_card_size(const DrawContext& ui, std::string_view label, std::string_view value) {
    const ImVec2 top = text_size(ui.fonts.label, label);
    const ImVec2 bottom = text_size(ui.fonts.value, value);
    return ImVec2(std::max(top.x, bottom.x),
                  top.y + ImGui::GetStyle().ItemSpacing.y + ui.pt(card_gap) + bottom.y);
}

}  // namespace tovarek
