#pragma once

#include <filesystem>
#include <string>

#include "core/result.h"

namespace tovarek {

// Replaces file with text: written to a new temporary file of its own beside it (created
// exclusively, mode 0600, so that nothing already there is written through), flushed to the
// disk, then renamed over file. A missing folder is made with mode 0700. On Windows
// (private_file_windows.cpp) the folder gets an access list of this user alone instead, set on
// every write, which the files inside inherit.
Result<void> write_private_file(const std::filesystem::path& file, const std::string& text);

}  // namespace tovarek
