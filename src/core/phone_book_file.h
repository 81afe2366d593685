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

}  // namespace tovarek
