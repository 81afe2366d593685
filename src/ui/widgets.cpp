#include "ui/widgets.h"

#include <algorithm>
#include <cmath>

#include <imgui_internal.h>  // ImRect and the keyboard focus highlight

#include "ui/style.h"

namespace tovarek {
namespace {

constexpr float CARD_GAP = 2.0f;  // points between a card's label and its value

ImVec2 text_size(ImFont* font, std::string_view s) {
    ImGui::PushFont(font);
    const ImVec2 size = ImGui::CalcTextSize(s.data(), s.data() + s.size());
    ImGui::PopFont();
    return size;
}

}  // namespace

void text(const Ui&, ImFont* font, Rgb color, std::string_view s, Wrap wrap) {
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

void add_space(const Ui& ui, float n) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + ui.pt(n)); }

void separator(const Ui& ui) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::Dummy(ImVec2(width, ui.pt(6.0f)));
    // A whole coordinate: ImGui puts lines on the pixel centre itself, so it stays one pixel.
    const float y = std::floor(origin.y + ui.pt(3.0f));
    ImGui::GetWindowDrawList()->AddLine(ImVec2(origin.x, y), ImVec2(origin.x + width, y),
                                        to_imu32(palette::SEPARATOR), ui.pt(1.0f));
}

bool push_button(const Ui& ui, const char* label) {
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
    const Rgb fill = held ? palette::BUTTON_PRESSED
                     : hovered ? palette::BUTTON_HOVERED
                               : palette::BUTTON_INACTIVE;
    const float rounding = ui.pt(hovered && !held ? 3.0f : 2.0f);
    ImDrawList& draw = *ImGui::GetWindowDrawList();
    draw.AddRectFilled(frame.Min, frame.Max, to_imu32(fill), rounding);
    if (held || hovered) {
        const Rgb outline = held ? palette::BUTTON_PRESSED_OUTLINE : palette::BUTTON_HOVERED_OUTLINE;
        draw.AddRect(frame.Min, frame.Max, to_imu32(outline), rounding, 0, ui.pt(1.0f));
    }
    ImGui::RenderNavHighlight(item, ImGui::GetItemID());

    ImGui::PushFont(ui.fonts.button);
    draw.AddText(ImVec2(item.Min.x + padding.x, item.Min.y + padding.y), to_imu32(palette::TEXT), label);
    ImGui::PopFont();
    return clicked;
}

void summary_card(const Ui& ui, std::string_view label, std::string_view value) {
    ImGui::BeginGroup();
    text(ui, ui.fonts.label, palette::CARD_LABEL, label, Wrap::none);
    add_space(ui, CARD_GAP);
    text(ui, ui.fonts.value, palette::BRIGHT_TEXT, value, Wrap::none);
    ImGui::EndGroup();
}

ImVec2 summary_card_size(const Ui& ui, std::string_view label, std::string_view value) {
    const ImVec2 top = text_size(ui.fonts.label, label);
    const ImVec2 bottom = text_size(ui.fonts.value, value);
    return ImVec2(std::max(top.x, bottom.x),
                  top.y + ImGui::GetStyle().ItemSpacing.y + ui.pt(CARD_GAP) + bottom.y);
}

}  // namespace tovarek
