#pragma once

// Windows: who this user is, and folders that let this user alone in.

#include <filesystem>
#include <string>

#include "core/result.h"

namespace tovarek {

// This user's SID as text ("S-1-5-21-…").
Result<std::wstring> this_user_sid();

// Full control for this user alone, inherited by files and folders inside, nothing from above.
Result<void> keep_to_this_user(const std::filesystem::path& folder);

}  // namespace tovarek
