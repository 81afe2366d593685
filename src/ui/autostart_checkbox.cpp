#include "ui/autostart_checkbox.h"

#include "core/log.h"
#include "platform/platform.h"
#include "ui/style.h"

namespace tovarek {

StartAtLogin read_start_at_login() {
    return StartAtLogin{platform::start_at_login_enabled(), {}, platform::start_at_login_unavailable()};
}

void change_start_at_login(StartAtLogin& setting, bool enabled) {
    const Result<void> changed = platform::set_start_at_login(enabled);
    setting.error = changed ? std::string() : changed.error().message;
    if (!changed) log_error("Start at login: " + setting.error);
    setting.enabled = platform::start_at_login_enabled();
}

void start_at_login_checkbox(const DrawContext& ui, StartAtLogin& setting) {
    bool wanted = setting.enabled;
    const bool blocked = setting.unavailable && !setting.enabled;
    ImGui::PushFont(ui.fonts.body);
    // A box the height of the text and a little more, not of a button, with an outline that
    // shows against the panel when the box is empty.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ui.pt(4.0f), ui.pt(4.0f)));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, ui.pt(1.5f));
    ImGui::PushStyleColor(ImGuiCol_Border, to_imvec4(palette::checkbox_outline));
    if (blocked) ImGui::BeginDisabled();
    const bool clicked = ImGui::Checkbox("Start at login", &wanted);
    if (blocked) ImGui::EndDisabled();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);
    ImGui::PopFont();
    // The change is made in the frame of the click; the box shows what the system then reports.
    if (clicked && !blocked) change_start_at_login(setting, wanted);
    if (blocked) text(ui, ui.fonts.body, palette::secondary_text, *setting.unavailable, Wrap::at_panel_edge);
    if (!setting.error.empty()) text(ui, ui.fonts.body, palette::notice_text, setting.error, Wrap::at_panel_edge);
}

}  // namespace tovarek
