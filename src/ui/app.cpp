#include "ui/app.h"

#include <utility>

#include "ui/assets.h"
#include "ui/images.h"
#include "ui/panel.h"
#include "ui/style.h"
#include "ui/widgets.h"

namespace tovarek {

WindowApp make_app(SharedState state, float pixels_per_point, float coords_per_point) {
    Fonts fonts = load_fonts(pixels_per_point, coords_per_point);
    std::optional<Texture> header_icon;
    if (const auto image = decode_png_rgba(assets::header_icon_png())) header_icon.emplace(*image);
    return WindowApp{std::move(state), std::move(header_icon), std::move(fonts), coords_per_point};
}

void update_frame(WindowApp& app) {
    install_style(app.coords_per_point);
    const DrawContext ui{app.fonts, app.coords_per_point};

    // The central panel covers the whole window and never scrolls: what does not fit is cut off.
    const ImGuiViewport& viewport = *ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport.Pos);
    ImGui::SetNextWindowSize(viewport.Size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(ui.pt(18.0f), ui.pt(18.0f)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, to_imvec4(palette::panel_fill));
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_NoScrollWithMouse |
                                       ImGuiWindowFlags_NoBringToFrontOnFocus;
    ImGui::Begin("Tovarek", nullptr, flags);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    draw_panel(ui, app);
    ImGui::End();
}

}  // namespace tovarek
