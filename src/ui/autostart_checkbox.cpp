#include "ui/autostart_checkbox.h"

#include "core/log.h"
#include "ui/style.h"

namespace tovarek {

StartAtLoginView start_at_login_view(const StartAtLogin& setting) {
    using Status = platform::StartAtLoginStatus;
    StartAtLoginView view{.checked = setting.status != Status::off, .note = setting.error, .settings_button = false};
    if (setting.status == Status::waiting_for_approval) {
        if (view.note.empty()) view.note = std::string(waiting_for_approval_text);
        view.settings_button = true;
    }
    return view;
}

StartAtLogin read_start_at_login() {
    return StartAtLogin{platform::start_at_login_status(), {}, platform::start_at_login_unavailable()};
}

void change_start_at_login(StartAtLogin& setting, bool enabled) {
    const Result<void> changed = platform::set_start_at_login(enabled);
    setting.error = changed ? std::string() : changed.error().message;
    if (!changed) log_error("Start at login: " + setting.error);
    setting.status = platform::start_at_login_status();
}

void start_at_login_checkbox(const DrawContext& ui, StartAtLogin& setting) {
    const StartAtLoginView view = start_at_login_view(setting);
    bool wanted = view.checked;
    const bool blocked = setting.unavailable && !view.checked;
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
    if (!view.note.empty()) text(ui, ui.fonts.body, palette::notice_text, view.note, Wrap::at_panel_edge);
    if (view.settings_button) {
        add_space(ui, 6.0f);
        // The user approves there and comes back: the window reads the state again then.
        if (push_button(ui, "Open Login Items Settings")) platform::open_login_items_settings();
    }
}

}  // namespace tovarek
