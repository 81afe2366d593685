#include "platform/remote_desktop/service.h"

#include <chrono>
#include <utility>

#include "core/log.h"
#include "platform/remote_desktop/portal.h"

namespace tovarek::platform::remote_desktop {

// mutter is tried again at most every two seconds; the portal whenever a phone connects, which
// the user does, so that its dialog never comes back by itself.
SessionHolder::SessionHolder(Service service) : service_(service), retry_(std::chrono::seconds(2)) {}

SessionHolder::~SessionHolder() {
    std::lock_guard lock(mutex_);
    session_.reset();
}

bool SessionHolder::with(bool may_ask, const std::function<bool(RemoteDesktop&)>& send) {
    std::unique_lock lock(mutex_);
    RemoteDesktop* session = ensure(lock, may_ask);
    if (session == nullptr) return false;
    if (send(*session) && session->alive()) return true;
    lost();
    return false;
}

RemoteDesktop* SessionHolder::ensure(std::unique_lock<std::mutex>& lock, bool may_ask) {
    if (session_ && session_->alive()) return session_.get();
    if (session_) lost();
    if (opening_ || stopped_) return nullptr;
    if (service_ == Service::portal && !may_ask) return nullptr;
    if (service_ == Service::mutter && !retry_.attempt()) return nullptr;
    opening_ = true;
    lock.unlock();
    std::unique_ptr<RemoteDesktop> opened;
    std::string said;
    State state = State::ready;
    if (service_ == Service::mutter) {
        auto made = RemoteDesktop::open_mutter();
        if (made) {
            opened = std::move(*made);
        } else {
            state = State::unreachable;
            said = made.error().message;
        }
    } else {
        PortalOutcome outcome = open_portal({.token_file = default_token_file(),
                                             .on_waiting = [this] { state_ = State::waiting; },
                                             .cancelled = &stopped_});
        if (outcome.session) {
            opened = std::move(outcome.session);
            said = outcome.persisted ? "portal: allowed; the answer is kept for the next runs" : "portal: allowed";
        } else {
            state = outcome.refusal != PortalRefusal::none ? State::refused : State::unreachable;
            said = "portal: " + outcome.error;
        }
    }
    lock.lock();
    opening_ = false;
    state_ = state;
    // Given up at stop: nothing more is said about it.
    if (!stopped_ || opened) retry_.say(said);
    session_ = std::move(opened);
    return session_.get();
}

// The desktop ended the session (the user stopped it, the compositor restarted): said once, and
// a new one is made on the next event (mutter) or the next phone (portal).
void SessionHolder::lost() {
    session_.reset();
    state_ = State::ended;
    log_error(service_ == Service::mutter
                  ? "GNOME remote desktop: the session ended; a new one is made on the next input"
                  : "portal: the remote desktop session ended; a new one is asked for when a phone connects");
    retry_.say({});
}

void SessionHolder::stop() { stopped_ = true; }

bool SessionHolder::usable() {
    if (service_ == Service::mutter && state_ == State::unknown) {
        // Asked from the window before any phone: made now, so that a refusal shows at once.
        with(false, [](RemoteDesktop&) { return true; });
        return state_ == State::ready;
    }
    const State state = state_;
    return state != State::refused && state != State::unreachable;
}

std::vector<std::string> SessionHolder::status_lines() {
    std::vector<std::string> lines;
    const bool mutter = service_ == Service::mutter;
    switch (state_.load()) {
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
    std::string missing;
    {
        std::lock_guard lock(untypeable_mutex_);
        for (const std::string& c : untypeable_) missing += (missing.empty() ? "" : " ") + c;
    }
    if (!missing.empty()) lines.push_back("This desktop's keyboard layout cannot type: " + missing);
    return lines;
}

bool SessionHolder::note_untypeable(const std::vector<std::string>& characters) {
    std::lock_guard lock(untypeable_mutex_);
    bool added = false;
    for (const std::string& c : characters) added = untypeable_.insert(c).second || added;
    return added;
}

}  // namespace tovarek::platform::remote_desktop
