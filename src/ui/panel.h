#pragma once

#include "ui/app.h"
#include "ui/widgets.h"

namespace tovarek {

// The panel's content for one frame, inside the central panel: header, instruction,
// status grid, the permission notice while it is needed, the guide and "Refresh IP".
void draw_panel(const DrawContext& ui, WindowApp& app);

}  // namespace tovarek
