#pragma once

#include "ui/widgets.h"

namespace tovarek {

// The notice shown while the system does not let the agent post input: what is missing
// and a button that shows where to grant it.
void accessibility_notice(const DrawContext& ui);

// The notice shown on a Wayland desktop that lets the agent's input reach only X11
// applications: what works, and what the user can do about the rest.
void x11_only_notice(const DrawContext& ui);

}  // namespace tovarek
