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
        watch.asked(now, {.input = platform::accessibility_trusted(), .screen_capture = platform::screen_capture_allowed()});
    }
    return watch.last;
}

void permission_notice(const DrawContext& ui, const Permissions& permissions) {
    if (permissions.input && permissions.screen_capture) return;
    add_space(ui, 14.0f);
    separator(ui);
    if (!permissions.input) {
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
        add_space(ui, permissions.input ? 6.0f : 14.0f);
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

}  // namespace tovarek
