#pragma once

#include "ui/app.h"
#include "ui/widgets.h"

namespace tovarek {

// The panel's content for one frame, inside the central panel: header, the approval prompt
// while a phone waits, the touchpad page's QR code and address, the phone app's way, the status
// grid, the notices while they are needed, the guide, "Refresh IP" and "Start at login".
void draw_panel(const DrawContext& ui, WindowApp& app);

}  // namespace tovarek
