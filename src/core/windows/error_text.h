#pragma once

// Windows: what the core's Windows sources say about a failed call.

#include <string>

namespace tovarek {

// "Windows error 5 (Access is denied.)", from GetLastError's code.
std::string windows_error_text(unsigned long code);

}  // namespace tovarek
