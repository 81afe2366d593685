#pragma once

#include <optional>
#include <string>

#include "core/shared_state.h"

namespace tovarek {

// Opens the "Tovarek" window and runs its event loop on the calling thread until the
// window is closed. Returns nothing on success, else the toolkit's error description.
// print_pairing: also write the page's address with its one-time secret, and its QR code, to
// standard output whenever it changes, for a machine whose screen nobody sees.
std::optional<std::string> run_window(SharedState state, bool print_pairing = false);

}  // namespace tovarek
