#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "core/result.h"

namespace tovarek {

// Larger is not a file this program wrote: it is refused unread.
constexpr std::size_t max_phone_file_bytes = 1024 * 1024;

// The text of the remembered phones' file; nothing when there is no file. Read only when it is
// a regular file of at most max_phone_file_bytes, opened without following a link and without
// waiting on a FIFO or a device: anything else is an error of kind damaged (set it aside), an
// unreadable file one of kind failed (leave it).
Result<std::optional<std::string>> read_phone_file(const std::filesystem::path& file);

// Replaces file with text: written to a new temporary file of its own beside it (created
// exclusively, mode 0600, so that nothing already there is written through), flushed to the
// disk, then renamed over file. A missing folder is made with mode 0700.
Result<void> write_private_file(const std::filesystem::path& file, const std::string& text);

// The user's configuration folder for this program: $XDG_CONFIG_HOME/tovarek (or
// ~/.config/tovarek) on Linux, ~/Library/Application Support/Tovarek on macOS; nothing when
// neither variable names a folder.
std::optional<std::filesystem::path> config_folder();

}  // namespace tovarek
