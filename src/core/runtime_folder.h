#pragma once

#include <filesystem>

#include "core/result.h"

namespace tovarek {

// A folder for this user's run-time files (the single-instance lock and its socket) when the
// session has no XDG_RUNTIME_DIR: "tovarek-<uid>" in parent (the temporary folder), made with
// mode 0700. One already there is used only when it is a real folder (not a link) that this
// user owns; its mode is then brought back to 0700. Anything else is an error, so that no other
// user's file or folder in a shared /tmp is ever taken as ours.
Result<std::filesystem::path> private_runtime_folder(const std::filesystem::path& parent);

// XDG_RUNTIME_DIR when it names a folder; otherwise private_runtime_folder() in the temporary
// folder.
Result<std::filesystem::path> runtime_folder();

}  // namespace tovarek
