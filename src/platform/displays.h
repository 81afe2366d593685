#pragma once

// The displays a screenshot covers.

#include <cstddef>

namespace tovarek::platform {

// How many files one screenshot writes, at least 1: one per active display on macOS, whose
// screencapture writes the displays to the files it is given in turn (the main display first)
// and captures only the main one when given one file; one on Linux, where the whole screen goes
// into one picture.
std::size_t screenshot_file_count();

}  // namespace tovarek::platform
