#pragma once

#include <string_view>

namespace tovarek {

// Writes one line to standard error: the text and a line feed, in one write so that lines
// from several threads do not interleave. The only way the agent reports to standard error.
void log_error(std::string_view line);

}  // namespace tovarek
