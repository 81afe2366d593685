#pragma once

// The display's brightness on Windows, which has no brightness key to post: through WMI, as the
// keyboard's brightness keys of a laptop do. Only displays that let the system set it (built-in
// panels) answer; on others nothing changes (the window does not say so yet).

#include <cstdint>

#include "core/result.h"

namespace tovarek::windows {

// Percent per step, as one press of a laptop's brightness key.
inline constexpr int brightness_step = 10;

// The level one step up or down from current, held within 0 to 100.
int stepped_brightness(int current, bool up);

// Reads the display's brightness and sets it one step up or down. not_found when no display
// answers (an external monitor, a virtual machine).
Result<void> step_display_brightness(bool up);

}  // namespace tovarek::windows
