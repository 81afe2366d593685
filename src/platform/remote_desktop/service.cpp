/*
 * Keeps one process-wide remote-desktop session in a SessionHolder that is never destroyed, opened
 * through mutter or the portal when first needed and dropped when a send fails or the session
 * dies. with_session runs the caller's send under the holder's mutex, so sends never overlap. The
 * atomic state is written while opening or losing the session and is read without that mutex by
 * session_usable and status_lines. A separate mutex guards the untypeable characters, so
 * status_lines never waits on a send.
 */
#include "platform/remote_desktop/service.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "core/log.h"
#include "platform/remote_desktop/portal.h"

namespace tovarek::platform::remote_desktop {
namespace {

using Clock = std::chrono::steady_clock;
// A mutter attempt within this interval of the last one returns null without trying: after a
// failure at 0 s, inputs at 0.5 s and 1.9 s get nothing, and one at 2.0 s tries again.
constexpr auto retry_interval = std::chrono::seconds(2);

// Only the portal path sets waiting and refused; refused needs a refusal reason, and any other
// failure to open becomes unreachable.
enum class State : std::uint8_t { unknown, ready, waiting, refused, ended, unreachable };

class SessionHolder {
public:
    // The lock covers both making the session and sending, so a session cannot be dropped during a
    // send. A send that fails, or leaves the session dead, counts as a loss and the next call
    // makes a new session.
    bool with(Service service, bool may_ask, const std::function<bool(RemoteDesktop&)>& send) {
        std::lock_guard lock(mutex_);
        // Once closed for exit, no session is made again, even for workers still posting.
        if (closed_for_exit_) return false;
        RemoteDesktop* session = ensure(service, may_ask);
        if (session == nullptr) return false;
        if (send(*session) && session->alive()) return true;
        lost(service);
        return false;
    }

    // Taking the mutex first waits for any send in progress before the session is reset.
    void close_at_exit() {
        std::lock_guard lock(mutex_);
        closed_for_exit_ = true;
        session_.reset();
    }

    std::atomic<State> state{State::unknown};

    // Each character is inserted before the || is evaluated, so all are recorded even after one
    // was new; with "a" known, {"a","b"} returns true and {"a"} again returns false.
    bool note(const std::vector<std::string>& characters) {
        std::lock_guard lock(untypeable_mutex_);
        bool added = false;
        for (const std::string& c : characters) added = untypeable_.insert(c).second || added;
        return added;
    }

    std::string untypeable() {
        std::lock_guard lock(untypeable_mutex_);
        std::string line;
        // Joined with single spaces in the set's sorted order; an empty set gives an empty string,
        // which status_lines takes as nothing to show.
        for (const std::string& c : untypeable_) line += (line.empty() ? "" : " ") + c;
        return line;
    }

private:
    RemoteDesktop* ensure(Service service, bool may_ask) {
        if (session_ && session_->alive()) return session_.get();
        // A dead session goes through lost first, which sets ended and clears last_said_ so the
        // next outcome is logged.
        if (session_) lost(service);
        if (service == Service::portal && !may_ask) return nullptr;
        // mutter is tried again at most every two seconds; the portal whenever a phone connects,
        // which the user does, so that its dialog never comes back by itself.
        const auto now = Clock::now();
        // attempted_ lets the first try through without the interval check.
        if (service == Service::mutter && attempted_ && now - last_attempt_ < retry_interval) return nullptr;
        attempted_ = true;
        last_attempt_ = now;
        if (service == Service::mutter) {
            auto opened = RemoteDesktop::open_mutter();
            if (!opened) {
                state = State::unreachable;
                say(opened.error().message);
                return nullptr;
            }
            session_ = std::move(*opened);
            end_at_exit();
            state = State::ready;
            // An empty message logs nothing but clears last_said_, so a later failure is logged
            // even if it repeats an older one.
            say({});
            return session_.get();
        }
        PortalOutcome outcome = open_portal({.token_file = default_token_file(),
                                             .on_waiting = [this] { state = State::waiting; }});
        if (!outcome.session) {
            // session_usable treats refused and unreachable alike; only the status line tells them
            // apart.
            state = outcome.refusal != PortalRefusal::none ? State::refused : State::unreachable;
            say("portal: " + outcome.error);
            return nullptr;
        }
        session_ = std::move(outcome.session);
        end_at_exit();
        state = State::ready;
        say(outcome.persisted ? "portal: allowed; the answer is kept for the next runs" : "portal: allowed");
        return session_.get();
    }

    // Whichever way the session was first made (a phone, or the window asking), it is ended at exit.
    static void end_at_exit() {
        static std::once_flag registered;
        // call_once registers the exit handler once, however many sessions are opened later.
        std::call_once(registered, [] { std::atexit(remote_desktop::close_at_exit); });
    }

    // The desktop ended the session (the user stopped it, the compositor restarted): said once, and
    // a new one is made on the next event (mutter) or the next phone (portal).
    void lost(Service service) {
        session_.reset();
        state = State::ended;
        log_error(service == Service::mutter ? "GNOME remote desktop: the session ended; a new one is made on the next input"
                                             : "portal: the remote desktop session ended; a new one is asked for when a phone connects");
        last_said_.clear();
    }

    // Each outcome said once, not every two seconds while the desktop stays as it is.
    void say(const std::string& message) {
        // Only a message that differs from the last and is not empty is logged; the message is
        // stored either way.
        if (message != last_said_ && !message.empty()) log_error(message);
        last_said_ = message;
    }

    std::mutex mutex_;
    std::unique_ptr<RemoteDesktop> session_;
    bool attempted_ = false;
    bool closed_for_exit_ = false;
    Clock::time_point last_attempt_{};
    std::string last_said_;
    std::mutex untypeable_mutex_;
    std::set<std::string> untypeable_;
};

SessionHolder& holder() {
    // Never destroyed: workers may still post while the process exits.
    static auto* instance = new SessionHolder;
    return *instance;
}

}  // namespace

bool with_session(Service service, bool may_ask, const std::function<bool(RemoteDesktop&)>& send) {
    return holder().with(service, may_ask, send);
}

bool session_usable(Service service) {
    const State state = holder().state;
    // Only mutter in the unknown state tries to open a session here. The portal stays usable until
    // refused, since it is asked later and never from here.
    if (service == Service::mutter && state == State::unknown) {
        // Asked from the window before any phone: made now, so that a refusal shows at once.
        with_session(service, false, [](RemoteDesktop&) { return true; });
        return holder().state == State::ready;
    }
    return state != State::refused && state != State::unreachable;
}

std::vector<std::string> status_lines(Service service) {
    std::vector<std::string> lines;
    const bool mutter = service == Service::mutter;
    // The state is loaded once; the waiting and refused lines name only the portal, as only its
    // path sets them.
    switch (holder().state.load()) {
    case State::unknown:
        lines.emplace_back(mutter ? "Input: GNOME remote desktop" : "Input: portal — asked when a phone connects");
        break;
    case State::ready: lines.emplace_back(mutter ? "Input: GNOME remote desktop" : "Input: portal — allowed"); break;
    case State::waiting:
        lines.emplace_back("Input: portal — waiting for your answer in the desktop's dialog");
        break;
    case State::refused:
        lines.emplace_back("Input: portal — not allowed; connect the phone again to be asked again");
        break;
    case State::ended:
        lines.emplace_back(mutter ? "Input: GNOME remote desktop — the session ended; it restarts with the next input"
                                  : "Input: portal — the desktop ended the session; connect the phone again");
        break;
    case State::unreachable:
        lines.emplace_back(mutter ? "Input: GNOME remote desktop — not answering" : "Input: portal — not answering");
        break;
    }
    if (const std::string missing = holder().untypeable(); !missing.empty()) {
        lines.push_back("This desktop's keyboard layout cannot type: " + missing);
    }
    return lines;
}

bool note_untypeable(const std::vector<std::string>& characters) { return holder().note(characters); }

void close_at_exit() { holder().close_at_exit(); }

}  // namespace tovarek::platform::remote_desktop
