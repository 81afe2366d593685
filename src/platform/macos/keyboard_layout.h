#pragma once

// macOS: the user's keyboard layout, which shortcuts are looked up in. The Text Input Sources
// API may be called on the main thread only, so the main thread reads the layout at start and
// again whenever the user picks another one; the input workers take the latest table.

#include <memory>
#include <vector>

#include "platform/macos/event_logic.h"

namespace tovarek::platform::macos {

// Main thread, once at start: reads the layout and watches for the user choosing another.
void watch_keyboard_layout();

// Any thread: the layout as last read (the ANSI keys until it has been read, or when it cannot
// be read). Never null.
std::shared_ptr<const std::vector<LayoutKey>> current_keyboard_layout();

}  // namespace tovarek::platform::macos
