#pragma once

// macOS: what the input workers take from AppKit, read once on the main thread at start.

namespace tovarek::platform::macos {

// The user's double-click interval in seconds ([NSEvent doubleClickInterval]); each input
// handle made later counts presses with it. Ignored unless positive.
void remember_double_click_interval(double seconds);

}  // namespace tovarek::platform::macos
