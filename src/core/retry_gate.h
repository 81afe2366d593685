#pragma once

// For something the agent keeps needing and may not get (a compositor's keyboard, a desktop's
// remote-desktop session): tries again at most once per interval, and says each new outcome once
// rather than on every retry while nothing changes. Not thread-safe: its owner's lock guards it.
// Header-only.

#include <chrono>
#include <string>

#include "core/log.h"

namespace tovarek {

class RetryGate {
public:
    using Clock = std::chrono::steady_clock;

    explicit RetryGate(Clock::duration interval) : interval_(interval) {}

    // Whether an attempt may be made now: the first always, later ones once the interval has
    // passed since the last. Counts the attempt as made.
    bool attempt(Clock::time_point now = Clock::now()) {
        if (attempted_ && now - last_attempt_ < interval_) return false;
        attempted_ = true;
        last_attempt_ = now;
        return true;
    }

    // Logs message unless it is empty or was the last one said; empty clears what was said, so
    // that the next failure is said again.
    void say(const std::string& message) {
        if (!message.empty() && message != last_said_) log_error(message);
        last_said_ = message;
    }

    const std::string& last_said() const { return last_said_; }

private:
    Clock::duration interval_;
    bool attempted_ = false;
    Clock::time_point last_attempt_{};
    std::string last_said_;
};

}  // namespace tovarek
