#pragma once

#include <imgui.h>

#include "ui/color.h"

namespace tovarek {

namespace palette {
inline constexpr Rgb text{244, 246, 248};            // text without a colour of its own
inline constexpr Rgb panel_fill{34, 36, 41};         // window and panel
inline constexpr Rgb window_outline{74, 79, 86};
inline constexpr Rgb noninteractive_fill{45, 48, 54};
inline constexpr Rgb inactive_fill{56, 60, 67};
inline constexpr Rgb hovered_fill{69, 74, 82};
inline constexpr Rgb pressed_fill{88, 94, 102};
inline constexpr Rgb sunken_fill{28, 30, 34};         // text fields and similar
inline constexpr Rgb separator{60, 60, 60};
inline constexpr Rgb button_inactive{60, 60, 60};
inline constexpr Rgb button_hovered{70, 70, 70};
inline constexpr Rgb button_pressed{55, 55, 55};
inline constexpr Rgb button_hovered_outline{150, 150, 150};
inline constexpr Rgb button_pressed_outline{255, 255, 255};
inline constexpr Rgb selection_fill{0, 92, 128};
inline constexpr Rgb selection_outline{192, 222, 255};
inline constexpr Rgb secondary_text{202, 207, 214};   // instructions and the guide
inline constexpr Rgb bright_text{246, 248, 250};      // "How it works", card values
inline constexpr Rgb card_label{170, 176, 184};
inline constexpr Rgb notice_text{255, 226, 224};
inline constexpr Rgb checkbox_outline{150, 156, 164};  // an empty box must show on the panel
}  // namespace palette

ImVec4 to_imvec4(Rgb color);
ImU32 to_imu32(Rgb color);

// Installs the dark style with sizes for coords_per_point ImGui coordinates per point.
// Called every frame, so the window stays dark whatever the system's appearance.
void install_style(float coords_per_point);

}  // namespace tovarek
