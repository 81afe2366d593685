#include "ui/notice.h"

#include <GLFW/glfw3.h>

#include "platform/platform.h"
#include "ui/style.h"

namespace tovarek {

bool PermissionWatch::due(Clock::time_point now, bool window_focused) {
    const bool gained_focus = window_focused && !focused;
    focused = window_focused;
    return !asked_at || gained_focus || now - *asked_at >= interval;
}

void PermissionWatch::asked(Clock::time_point now, Permissions answers) {
    asked_at = now;
    last = answers;
}

const Permissions& current_permissions(PermissionWatch& watch) {
    // The window's OpenGL context is current on the thread that draws it.
    GLFWwindow* window = glfwGetCurrentContext();
    const bool focused = window != nullptr && glfwGetWindowAttrib(window, GLFW_FOCUSED) == GLFW_TRUE;
    const auto now = PermissionWatch::Clock::now();
    if (watch.due(now, focused)) {
        watch.asked(now, {.input = platform::accessibility_trusted(),
                          .screen_capture = platform::screen_capture_allowed(),
                          .x11_applications_only = platform::input_reaches_only_x11_applications(),
                          .route_status = platform::input_route_status()});
    }
    return watch.last;
}

void permission_notice(const DrawContext& ui, const Permissions& permissions) {
    if (!permissions.route_status.empty()) {
        add_space(ui, 14.0f);
        separator(ui);
        for (const std::string& line : permissions.route_status) {
            add_space(ui, 6.0f);
            text(ui, ui.fonts.body, palette::notice_text, line, Wrap::at_panel_edge);
        }
    }
    const bool x11_only = permissions.x11_applications_only;
    const bool input_missing = !permissions.input && !x11_only;
    if (!input_missing && !x11_only && permissions.screen_capture) return;
    add_space(ui, 14.0f);
    separator(ui);
    if (x11_only) {
        add_space(ui, 6.0f);
        text(ui, ui.fonts.body, palette::notice_text, "Pointer and keys reach only X11 applications",
             Wrap::at_panel_edge);
        add_space(ui, 6.0f);
        text(ui, ui.fonts.body, palette::notice_text,
             "This Wayland desktop offers no virtual pointer or keyboard, so the phone controls only "
             "applications running under X11 (Xwayland). For full control, log in to an X11 session, "
             "or use a wlroots desktop such as sway, Hyprland, labwc, Wayfire or niri.",
             Wrap::at_panel_edge);
    }
    if (input_missing) {
        add_space(ui, 6.0f);
        text(ui, ui.fonts.body, palette::notice_text, "Enable Accessibility", Wrap::at_panel_edge);
        add_space(ui, 6.0f);
        text(ui, ui.fonts.body, palette::notice_text,
             "The phone can connect, but pointer and keyboard control will not work until Tovarek "
             "is allowed in System Settings > Privacy & Security > Accessibility.",
             Wrap::at_panel_edge);
        add_space(ui, 10.0f);
        if (push_button(ui, "Open Accessibility Settings")) platform::open_accessibility_settings();
    }
    if (!permissions.screen_capture) {
        add_space(ui, input_missing || x11_only ? 14.0f : 6.0f);
        text(ui, ui.fonts.body, palette::notice_text, "Enable Screen Recording", Wrap::at_panel_edge);
        add_space(ui, 6.0f);
        text(ui, ui.fonts.body, palette::notice_text,
             "Screenshots taken from the phone show only the desktop picture until Tovarek is "
             "allowed in System Settings > Privacy & Security > Screen Recording.",
             Wrap::at_panel_edge);
        add_space(ui, 10.0f);
        if (push_button(ui, "Open Screen Recording Settings")) platform::open_screen_recording_settings();
    }
}

void input_notices(const DrawContext& ui, const std::vector<Notice>& notices) {
    for (const Notice& notice : notices) {
        add_space(ui, 10.0f);
        text(ui, ui.fonts.body, palette::notice_text, notice.text, Wrap::at_panel_edge);
    }
}

}  // namespace tovarek
