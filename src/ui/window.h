#pragma once

#include <optional>
#include <string>

#include "core/shared_state.h"

namespace tovarek {

// Opens the "Tovarek" window and runs its event loop on the calling thread until the
// window is closed. Returns nothing on success, else the toolkit's error description.
std::optional<std::string> run_window(SharedState state);

}  // namespace tovarek
