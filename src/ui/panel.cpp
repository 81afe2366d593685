#include "ui/panel.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "presence/addresses.h"
#include "ui/address_choice.h"
#include "ui/notice.h"
#include "ui/phone_list.h"
#include "ui/prompt.h"
#include "ui/snapshot.h"
#include "ui/style.h"
#include "ui/web_address.h"
#include "ui/texts.h"

namespace tovarek {
namespace {

struct Cell {
    std::string_view label;
    std::string_view value;
};

// Image, title and status side by side, each centred on the row's middle; the row is as tall
// as its tallest item. Each item is placed on a line of its own: items sharing an ImGui line
// would each count a full line from their lowered tops and make the row taller.
void header_row(const DrawContext& ui, const std::optional<Texture>& icon, const PanelSnapshot& snapshot) {
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float icon_size = ui.pt(26.0f);
    const ImVec2 title_size = text_size(ui.fonts.heading, "Tovarek");
    const float status_height = line_height(ui.fonts.body);
    const float row_height = std::max({icon ? icon_size : 0.0f, title_size.y, status_height});
    const ImVec2 origin = ImGui::GetCursorPos();
    float x = origin.x;
    const auto place = [&](float width, float height) {
        ImGui::SetCursorPos(ImVec2(x, origin.y + (row_height - height) / 2));
        x += width;
    };

    if (icon) {
        place(icon_size, icon_size);
        ImGui::Image(icon->id(), ImVec2(icon_size, icon_size));
        x += spacing + ui.pt(4.0f);
    }
    place(title_size.x, title_size.y);
    text(ui, ui.fonts.heading, palette::text, "Tovarek", Wrap::none);
    x += spacing + ui.pt(10.0f);
    place(0.0f, status_height);
    text(ui, ui.fonts.body, snapshot.status_color, snapshot.status_text, Wrap::none);

    // The space the row takes: its height, then the item spacing like any item.
    ImGui::SetCursorPos(origin);
    ImGui::Dummy(ImVec2(1.0f, row_height));
}

// All four cells in one row, 24 points apart, where they fit the panel's width (the window
// keeps its height for the phones); else two columns, at least 220 wide, and rows 14 points
// apart and as high as their tallest cell, filling the first row, then the second.
void status_grid(const DrawContext& ui, const std::array<Cell, 4>& cells) {
    float row_width = 3 * ui.pt(24.0f);
    for (const Cell& cell : cells) row_width += summary_card_size(ui, cell.label, cell.value).x;
    if (row_width <= ImGui::GetContentRegionAvail().x) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i > 0) ImGui::SameLine(0.0f, ui.pt(24.0f));
            summary_card(ui, cells[i].label, cells[i].value);
        }
        return;
    }
    std::array<float, 2> column_width{ui.pt(220.0f), ui.pt(220.0f)};
    std::array<float, 2> row_height{};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const ImVec2 size = summary_card_size(ui, cells[i].label, cells[i].value);
        column_width[i % 2] = std::max(column_width[i % 2], size.x);
        row_height[i / 2] = std::max(row_height[i / 2], size.y);
    }
    const ImVec2 origin = ImGui::GetCursorPos();
    ImGui::BeginGroup();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const float x = i % 2 == 0 ? 0.0f : column_width[0] + ui.pt(24.0f);
        const float y = i / 2 == 0 ? 0.0f : row_height[0] + ui.pt(14.0f);
        ImGui::SetCursorPos(ImVec2(origin.x + x, origin.y + y));
        summary_card(ui, cells[i].label, cells[i].value);
    }
    ImGui::EndGroup();
}

// The separator, "How it works", the three steps and the phone apps' way in.
void guide(const DrawContext& ui) {
    separator(ui);
    add_space(ui, 6.0f);
    text(ui, ui.fonts.body, palette::bright_text, "How it works", Wrap::at_panel_edge);
    add_space(ui, 8.0f);
    text(ui, ui.fonts.body, palette::secondary_text, panel_texts().guide, Wrap::at_panel_edge);
    add_space(ui, 4.0f);
    text(ui, ui.fonts.body, palette::secondary_text, panel_texts().app_route, Wrap::at_panel_edge);
}

// "Refresh IP", and beside it what the last click found. The lookup runs here on the window's
// thread; the new address shows from the next frame.
void refresh_row(const DrawContext& ui, WindowApp& app) {
    if (push_button(ui, "Refresh IP")) {
        std::vector<std::string> ips = collect_local_ipv4s();
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        update_ranking(app.addresses, ips, true);
        const auto shown = shown_ip(app.addresses);
        app.refresh_report = refresh_report(shown ? std::vector{*shown} : std::vector<std::string>{}, local);
        app.shared.local_ips->set(std::move(ips));
    }
    if (app.refresh_report.empty()) return;
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    text(ui, ui.fonts.body, palette::secondary_text, app.refresh_report, Wrap::none);
}

// "Refresh IP" with what it found, and "Start at login" beside them where both fit.
void bottom_rows(const DrawContext& ui, WindowApp& app) {
    const float start_x = ImGui::GetCursorPosX();
    refresh_row(ui, app);
    const float used = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x;
    const float checkbox = text_size(ui.fonts.body, "Start at login").x + ui.pt(60.0f);
    if (used + checkbox <= start_x + ImGui::GetContentRegionAvail().x) {
        ImGui::SameLine(0.0f, ui.pt(24.0f));
    }
    start_at_login_checkbox(ui, app.start_at_login);
}

}  // namespace

void draw_panel(const DrawContext& ui, WindowApp& app) {
    const PanelSnapshot& snapshot = app.drawn->panel;
    const std::string port = std::to_string(websocket_port);

    header_row(ui, app.header_icon, snapshot);
    add_space(ui, 8.0f);
    // A phone waiting for an answer comes first; the QR code stays in sight below it at any size.
    approval_prompt(ui, *app.shared.approvals, *app.shared.phones);
    if (snapshot.listen_problem) {
        text(ui, ui.fonts.body, palette::notice_text, *snapshot.listen_problem, Wrap::at_panel_edge);
    } else {
        web_address_section(ui, app.drawn->pairing_address);
        address_chooser(ui, app.addresses);
    }
    add_space(ui, 8.0f);
    status_grid(ui, {{{"Port", port},
                      {"IP", snapshot.ip_text},
                      {"Device", app.shared.device_name},
                      {"Status", snapshot.status_text}}});
    permission_notice(ui, app.permissions.last, app.drawn->permission_notices);
    input_notices(ui, snapshot.notices);
    // Whoever has phones to list knows how it works: the space goes to the list instead.
    const bool listed = phone_list(ui, app.shared, app.confirming_forget);
    add_space(ui, 12.0f);
    if (!listed) guide(ui);
    add_space(ui, 10.0f);
    bottom_rows(ui, app);
}

}  // namespace tovarek
