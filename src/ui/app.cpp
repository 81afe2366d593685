#include "ui/app.h"

#include <cmath>
#include <utility>

#include "ui/assets.h"
#include "ui/images.h"
#include "ui/panel.h"
#include "ui/style.h"
#include "ui/web_address.h"
#include "ui/widgets.h"

namespace tovarek {

WindowApp make_app(SharedState state, platform::InputRoute& input, float pixels_per_point, float coords_per_point) {
    std::optional<Texture> header_icon;
    if (auto image = decode_png_rgba(assets::header_icon_png())) {
        // Drawn at 26 points: kept at twice its drawn size at most, not 1024 pixels.
        const int drawn_pixels = static_cast<int>(std::ceil(26.0f * pixels_per_point));
        header_icon.emplace(reduced_to(std::move(*image), drawn_pixels));
    }
    return WindowApp{.shared = std::move(state),
                     .header_icon = std::move(header_icon),
                     .fonts = FontBook(pixels_per_point, coords_per_point),
                     .coords_per_point = coords_per_point,
                     .start_at_login = read_start_at_login(),
                     .permissions = {},
                     .input = &input,
                     .drawn = std::nullopt,
                     .refresh_report = {},
                     .addresses = load_address_choice(),
                     .confirming_forget = std::nullopt};
}

Scene current_scene(const WindowApp& app) {
    const auto request = app.shared.approvals->front();
    PanelSnapshot panel = take_snapshot(app.shared, app.permissions.last.input, shown_ip(app.addresses));
    std::optional<std::string> pairing_address;
    // No code and no secret until the port is ours: a page there would be another program's.
    if (panel.first_ip && panel.listening) {
        const std::string address = page_address(*panel.first_ip);
        pairing_address = address_with_secret(address, app.shared.pairing_secret->for_address(address));
    }
    return Scene{.panel = std::move(panel),
                 .permission_notices = app.permissions.notices(),
                 .start_at_login = app.start_at_login.status,
                 .route_status = app.permissions.last.route_status,
                 .prompt = request ? std::optional(request->id) : std::nullopt,
                 .pairing_address = std::move(pairing_address),
                 .connected_version = app.shared.connected->version(),
                 .remembered_version = app.shared.phones->version()};
}

void ask_system_when_due(WindowApp& app) {
    update_ranking(app.addresses, app.shared.local_ips->get(), false);
    if (!ask_permissions_when_due(app.permissions, *app.input)) return;
    // The user approves the login item in System Settings, or switches it off there, and comes
    // back: the box shows it without a click.
    app.start_at_login.status = platform::start_at_login_status();
}

void update_frame(WindowApp& app) {
    ask_system_when_due(app);
    app.drawn = current_scene(app);
    install_style(app.coords_per_point);
    const DrawContext ui{app.fonts.fonts(), app.fonts.shown(), app.coords_per_point};

    // The central panel covers the whole window; what does not fit scrolls rather than being cut off.
    const ImGuiViewport& viewport = *ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport.Pos);
    ImGui::SetNextWindowSize(viewport.Size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(ui.pt(18.0f), ui.pt(18.0f)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, to_imvec4(palette::panel_fill));
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_NoBringToFrontOnFocus;
    ImGui::Begin("Tovarek", nullptr, flags);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    draw_panel(ui, app);
    ImGui::End();
}

}  // namespace tovarek
