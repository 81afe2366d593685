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

}  // namespace tovarek
