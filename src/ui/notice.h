#pragma once

#include "ui/widgets.h"

namespace tovarek {

// The notice shown while the system does not let the agent post input: what is missing
// and a button that shows where to grant it.
void accessibility_notice(const DrawContext& ui);

}  // namespace tovarek
