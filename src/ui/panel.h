#pragma once

#include "ui/app.h"
#include "ui/widgets.h"

namespace tovarek {

// The panel's content for one frame, inside the central panel: header, instruction,
// status grid, the permission notice while it is needed, the guide, "Refresh IP", "Start at
// login", and the touchpad page's address with its QR code.
void draw_panel(const DrawContext& ui, WindowApp& app);

}  // namespace tovarek
