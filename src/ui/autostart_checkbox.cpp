#include "ui/autostart_checkbox.h"

#include "core/log.h"
#include "platform/platform.h"
#include "ui/style.h"

namespace tovarek {

StartAtLogin read_start_at_login() { return StartAtLogin{platform::start_at_login_enabled(), {}}; }

void change_start_at_login(StartAtLogin& setting, bool enabled) {
    const Result<void> changed = platform::set_start_at_login(enabled);
    setting.error = changed ? std::string() : changed.error().message;
    if (!changed) log_error("Start at login: " + setting.error);
    setting.enabled = platform::start_at_login_enabled();
}

void start_at_login_checkbox(const DrawContext& ui, StartAtLogin& setting) {
    bool wanted = setting.enabled;
    ImGui::PushFont(ui.fonts.body);
    // A box the height of the text and a little more, not of a button.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ui.pt(4.0f), ui.pt(4.0f)));
    const bool clicked = ImGui::Checkbox("Start at login", &wanted);
    ImGui::PopStyleVar();
    ImGui::PopFont();
    // The change is made in the frame of the click; the box shows what the system then reports.
    if (clicked) change_start_at_login(setting, wanted);
    if (!setting.error.empty()) text(ui, ui.fonts.body, palette::notice_text, setting.error, Wrap::at_panel_edge);
}

}  // namespace tovarek
