#include "ui/notice.h"

#include "platform/platform.h"
#include "ui/style.h"

namespace tovarek {

void accessibility_notice(const DrawContext& ui) {
    add_space(ui, 14.0f);
    separator(ui);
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

void x11_only_notice(const DrawContext& ui) {
    add_space(ui, 14.0f);
    separator(ui);
    add_space(ui, 6.0f);
    text(ui, ui.fonts.body, palette::notice_text, "Pointer and keys reach only X11 applications",
         Wrap::at_panel_edge);
    add_space(ui, 6.0f);
    text(ui, ui.fonts.body, palette::notice_text,
         "This Wayland desktop offers no virtual pointer or keyboard, so the phone controls only "
         "applications running under X11 (Xwayland). For full control, log in to an X11 session, or "
         "use a wlroots desktop such as sway, Hyprland, labwc, Wayfire or niri.",
         Wrap::at_panel_edge);
}

}  // namespace tovarek
