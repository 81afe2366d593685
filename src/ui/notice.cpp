#include "ui/notice.h"

#include <GLFW/glfw3.h>

#include "platform/permissions.h"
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
    input_allowed_earlier = input_allowed_earlier || answers.input;
    screen_capture_allowed_earlier = screen_capture_allowed_earlier || answers.screen_capture;
}

PermissionNotices PermissionWatch::notices() const {
    // The flags include the last answer, which matters only when that answer is no: then they
    // tell of an earlier yes.
    return {.input = last.x11_applications_only
                         ? PermissionNotice::none
                         : permission_notice_for(last.input, input_allowed_earlier, last.input_other_build),
            .screen_capture = permission_notice_for(last.screen_capture, screen_capture_allowed_earlier,
                                                    last.screen_capture_other_build)};
}

bool ask_permissions_when_due(PermissionWatch& watch, platform::InputRoute& input) {
    // The window's OpenGL context is current on the thread that draws it.
    GLFWwindow* window = glfwGetCurrentContext();
    const bool focused = window != nullptr && glfwGetWindowAttrib(window, GLFW_FOCUSED) == GLFW_TRUE;
    const auto now = PermissionWatch::Clock::now();
    if (!watch.due(now, focused)) return false;
    using platform::Permission;
    const bool first = !watch.asked_at;
    Permissions answers{.input = input.input_allowed(),
                        .screen_capture = platform::screen_capture_allowed(),
                        .x11_applications_only = input.reaches_only_x11_applications(),
                        .route_status = input.status_lines()};
    // A permission is remembered for this build once a run, when first seen allowed; while it is
    // missing, the agent looks whether an earlier build had it.
    if (answers.input && !watch.input_allowed_earlier) platform::remember_permission_allowed(Permission::input);
    if (!answers.input) answers.input_other_build = platform::permission_allowed_to_other_build(Permission::input);
    if (answers.screen_capture && !watch.screen_capture_allowed_earlier) {
        platform::remember_permission_allowed(Permission::screen_capture);
    }
    if (!answers.screen_capture) {
        answers.screen_capture_other_build = platform::permission_allowed_to_other_build(Permission::screen_capture);
    }
    // At start, the system's own request: on macOS it also puts Tovarek into the Accessibility
    // list with its switch, so that the user need not add it with "+".
    if (first && !answers.input && !answers.x11_applications_only) platform::ask_for_input_permission();
    watch.asked(now, answers);
    return true;
}

namespace {

void one_permission_notice(const DrawContext& ui, platform::Permission permission, PermissionNotice notice) {
    const PermissionNoticeTexts texts = permission_notice_texts(permission, notice);
    text(ui, ui.fonts.body, palette::notice_text, texts.heading, Wrap::at_panel_edge);
    add_space(ui, 6.0f);
    text(ui, ui.fonts.body, palette::notice_text, texts.explanation, Wrap::at_panel_edge);
    add_space(ui, 10.0f);
    if (!push_button(ui, texts.button)) return;
    if (permission == platform::Permission::input) {
        platform::open_accessibility_settings();
    } else {
        platform::open_screen_recording_settings();
    }
}

}  // namespace

void permission_notice(const DrawContext& ui, const Permissions& permissions, const PermissionNotices& notices) {
    if (!permissions.route_status.empty()) {
        add_space(ui, 14.0f);
        separator(ui);
        for (const std::string& line : permissions.route_status) {
            add_space(ui, 6.0f);
            text(ui, ui.fonts.body, palette::notice_text, line, Wrap::at_panel_edge);
        }
    }
    const bool x11_only = permissions.x11_applications_only;
    const bool input_missing = notices.input != PermissionNotice::none;
    const bool screen_missing = notices.screen_capture != PermissionNotice::none;
    if (!input_missing && !x11_only && !screen_missing) return;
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
        one_permission_notice(ui, platform::Permission::input, notices.input);
    }
    if (screen_missing) {
        add_space(ui, input_missing || x11_only ? 14.0f : 6.0f);
        one_permission_notice(ui, platform::Permission::screen_capture, notices.screen_capture);
    }
}

void input_notices(const DrawContext& ui, const std::vector<Notice>& notices) {
    for (const Notice& notice : notices) {
        add_space(ui, 10.0f);
        text(ui, ui.fonts.body, palette::notice_text, notice.text, Wrap::at_panel_edge);
        // A script refused for lack of the Automation permission: the list where it is given.
        if (notice.kind == NoticeKind::automation_refused) {
            add_space(ui, 6.0f);
            if (push_button(ui, "Open Automation Settings")) platform::open_automation_settings();
        }
    }
}

}  // namespace tovarek
