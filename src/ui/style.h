#pragma once

#include <imgui.h>

#include "ui/color.h"

namespace tovarek {

namespace palette {
inline constexpr Rgb TEXT{244, 246, 248};            // text without a colour of its own
inline constexpr Rgb PANEL_FILL{34, 36, 41};         // window and panel
inline constexpr Rgb WINDOW_OUTLINE{74, 79, 86};
inline constexpr Rgb NONINTERACTIVE_FILL{45, 48, 54};
inline constexpr Rgb INACTIVE_FILL{56, 60, 67};
inline constexpr Rgb HOVERED_FILL{69, 74, 82};
inline constexpr Rgb PRESSED_FILL{88, 94, 102};
inline constexpr Rgb SUNKEN_FILL{28, 30, 34};         // text fields and similar
inline constexpr Rgb SEPARATOR{60, 60, 60};
inline constexpr Rgb BUTTON_INACTIVE{60, 60, 60};
inline constexpr Rgb BUTTON_HOVERED{70, 70, 70};
inline constexpr Rgb BUTTON_PRESSED{55, 55, 55};
inline constexpr Rgb BUTTON_HOVERED_OUTLINE{150, 150, 150};
inline constexpr Rgb BUTTON_PRESSED_OUTLINE{255, 255, 255};
inline constexpr Rgb SELECTION_FILL{0, 92, 128};
inline constexpr Rgb SELECTION_OUTLINE{192, 222, 255};
inline constexpr Rgb SECONDARY_TEXT{202, 207, 214};   // instructions and the guide
inline constexpr Rgb BRIGHT_TEXT{246, 248, 250};      // "How it works", card values
inline constexpr Rgb CARD_LABEL{170, 176, 184};
inline constexpr Rgb NOTICE_TEXT{255, 226, 224};
}  // namespace palette

ImVec4 to_imvec4(Rgb color);
ImU32 to_imu32(Rgb color);

// Installs the dark style with sizes for coords_per_point ImGui coordinates per point.
// Called every frame, so the window stays dark whatever the system's appearance.
void install_style(float coords_per_point);

}  // namespace tovarek
