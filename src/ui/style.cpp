#include "ui/style.h"

namespace tovarek {

ImVec4 to_imvec4(Rgb color) {
    return ImVec4(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, 1.0f);
}

ImU32 to_imu32(Rgb color) { return IM_COL32(color.r, color.g, color.b, 255); }

void install_style(float coords_per_point) {
    ImGuiStyle style;
    ImGui::StyleColorsDark(&style);

    style.ItemSpacing = ImVec2(10.0f, 10.0f);
    style.ItemInnerSpacing = ImVec2(10.0f, 10.0f);
    style.FramePadding = ImVec2(12.0f, 8.0f);  // a button's text to its edge
    style.WindowPadding = ImVec2(18.0f, 18.0f);
    style.WindowRounding = 0.0f;
    style.WindowBorderSize = 1.0f;
    style.FrameRounding = 2.0f;
    style.FrameBorderSize = 0.0f;
    style.ChildRounding = 2.0f;
    style.PopupRounding = 2.0f;
    style.GrabRounding = 2.0f;
    style.ScaleAllSizes(coords_per_point);

    ImVec4* colors = style.Colors;
    colors[ImGuiCol_Text] = to_imvec4(palette::text);
    colors[ImGuiCol_WindowBg] = to_imvec4(palette::panel_fill);
    colors[ImGuiCol_Border] = to_imvec4(palette::window_outline);
    colors[ImGuiCol_ChildBg] = to_imvec4(palette::noninteractive_fill);
    colors[ImGuiCol_FrameBg] = to_imvec4(palette::sunken_fill);
    colors[ImGuiCol_FrameBgHovered] = to_imvec4(palette::hovered_fill);
    colors[ImGuiCol_FrameBgActive] = to_imvec4(palette::pressed_fill);
    colors[ImGuiCol_SliderGrab] = to_imvec4(palette::inactive_fill);
    colors[ImGuiCol_SliderGrabActive] = to_imvec4(palette::pressed_fill);
    colors[ImGuiCol_ScrollbarGrab] = to_imvec4(palette::inactive_fill);
    colors[ImGuiCol_ScrollbarGrabHovered] = to_imvec4(palette::hovered_fill);
    colors[ImGuiCol_ScrollbarGrabActive] = to_imvec4(palette::pressed_fill);
    colors[ImGuiCol_Button] = to_imvec4(palette::button_inactive);
    colors[ImGuiCol_ButtonHovered] = to_imvec4(palette::button_hovered);
    colors[ImGuiCol_ButtonActive] = to_imvec4(palette::button_pressed);
    colors[ImGuiCol_Separator] = to_imvec4(palette::separator);
    colors[ImGuiCol_TextSelectedBg] = to_imvec4(palette::selection_fill);
    colors[ImGuiCol_NavHighlight] = to_imvec4(palette::selection_outline);

    ImGui::GetStyle() = style;
}

}  // namespace tovarek
