#pragma once

// The agent's one remote-desktop session, shared by every phone's worker and the keys: mutter's
// or the portal's, chosen at start. Made on first use, made again when the desktop ended it
// (mutter at once, as it asks nothing; the portal only when a phone connects, as it may ask the
// user), and ended at exit. What the window shows about it is kept beside it.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/remote_desktop/remote_desktop.h"

namespace tovarek::platform::remote_desktop {

// Runs send with the session while holding it, making the session first where needed;
// may_ask allows a new portal session (and so its dialog). False when there is no session or
// send failed; a session found closed is dropped then, to be made again.
bool with_session(Service service, bool may_ask, const std::function<bool(RemoteDesktop&)>& send);

// What the window says about the route: one line for the route, and one naming the characters
// that could not be typed, when there were any. Never waits for the session.
std::vector<std::string> status_lines(Service service);

// Whether the route can post input as far as is known (false once refused or unreachable).
bool session_usable(Service service);

// Remembers characters that the desktop's keyboard layout cannot type; true for any not seen before.
bool note_untypeable(const std::vector<std::string>& characters);

// Ends the session at exit, after every device released its buttons.
void close_at_exit();

}  // namespace tovarek::platform::remote_desktop
