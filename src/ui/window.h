#pragma once

#include <optional>
#include <string>

#include "core/result.h"
#include "core/shared_state.h"
#include "platform/input_route.h"
#include "platform/instance_lock.h"

namespace tovarek {

// Opens the "Tovarek" window and runs its event loop on the calling thread until the
// window is closed. An error says why the window could not be shown (the toolkit's description).
// instance: the single-instance lock this agent holds, through which a later start asks for
// the window to come to the front; null without one.
// print_pairing: also write the page's address with its one-time secret, and its QR code, to
// standard output whenever it changes, for a machine whose screen nobody sees.
Result<void> run_window(SharedState state, platform::InputRoute& input, platform::InstanceLock* instance,
                        bool print_pairing = false);

}  // namespace tovarek
