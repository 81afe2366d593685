#pragma once

// The run's one remote-desktop session, shared by every phone's worker and the keys: mutter's or
// the portal's, as the route chose. Owned by the input route: made when first needed, made again
// when the desktop ended it (mutter at once, as it asks nothing; the portal only when a phone
// connects, as it may ask the user), and ended when the route is destroyed. The portal's dialog
// is awaited outside every lock, so that no other worker waits for it, and stop() gives it up.
// What the window shows about the session is kept beside it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/retry_gate.h"
#include "platform/remote_desktop/remote_desktop.h"

namespace tovarek::platform::remote_desktop {

class SessionHolder {
public:
    explicit SessionHolder(Service service);
    // Ends the session, after every device released its buttons.
    ~SessionHolder();
    SessionHolder(const SessionHolder&) = delete;
    SessionHolder& operator=(const SessionHolder&) = delete;

    Service service() const { return service_; }

    // Runs send with the session while holding it, making the session first where needed;
    // may_ask allows a new portal session (and so its dialog, awaited without holding anything).
    // False at once when there is no session, while another caller waits for one, or when send
    // failed; a session found closed is dropped then, to be made again.
    bool with(bool may_ask, const std::function<bool(RemoteDesktop&)>& send);

    // What the window says about the route: one line for the route, and one naming the characters
    // that could not be typed, when there were any. Never waits for the session.
    std::vector<std::string> status_lines();

    // Whether the route can post input as far as is known (false once refused or unreachable).
    bool usable();

    // Remembers characters that the desktop's keyboard layout cannot type; true for any not seen before.
    bool note_untypeable(const std::vector<std::string>& characters);

    // Gives up a dialog still waiting for the user's answer and asks for none again. The session,
    // if there is one, stays for the releases of held buttons. Safe to call more than once.
    void stop();

    enum class State : std::uint8_t { unknown, ready, waiting, refused, ended, unreachable };

private:
    // The session, made first where needed and allowed. May unlock lock while a session is made.
    RemoteDesktop* ensure(std::unique_lock<std::mutex>& lock, bool may_ask);
    void lost();

    const Service service_;
    std::mutex mutex_;
    std::unique_ptr<RemoteDesktop> session_;
    bool opening_ = false;  // a caller is making the session, without the lock
    RetryGate retry_;
    std::atomic<bool> stopped_{false};
    std::atomic<State> state_{State::unknown};
    std::mutex untypeable_mutex_;
    std::set<std::string> untypeable_;
};

}  // namespace tovarek::platform::remote_desktop
