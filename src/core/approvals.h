#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/thread_check.h"

namespace tovarek {

// A phone as the user sees it: the address it connects from and the name it gives.
struct Phone {
    std::string ip;
    std::string device_name;

    bool operator==(const Phone&) const = default;
};

enum class Verdict { pending, allowed, declined };

struct ApprovalRequest {
    std::uint64_t id = 0;
    Phone phone;
    bool offer_remember = false;  // a phone that cannot keep a key: the prompt offers to remember it
};

// The hand-off between connection handlers, which ask whether a phone may control this
// computer, and the window, where the user answers. Thread-safe. An Allow lets in the one
// connection asked about, never another that copies its address and name. A Decline turns the
// address away at once, whatever name it gives next, for decline_memory; nothing is kept between
// runs. At most one request per address is up for an answer at a time, and a new one from the
// same address comes up at most every prompt_interval: further requests wait behind it, so that
// one device cannot bury the requests of others under its own, nor flood the window.
class Approvals {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto decline_memory = std::chrono::seconds(10);
    static constexpr auto prompt_interval = std::chrono::seconds(2);

    // Called once, on the deciding thread, when a request gets its verdict. It must only
    // hand the news over (post to the asker's executor), never block.
    using Wake = std::function<void()>;

    struct Asked {
        Verdict verdict = Verdict::pending;  // allowed or declined at once, or pending with id
        std::uint64_t id = 0;
    };

    // now: the clock that times declines; tests bring their own.
    explicit Approvals(std::function<Clock::time_point()> now = Clock::now) : now_(std::move(now)) {}

    // offer_remember: the prompt may offer to remember the phone by its address and name.
    Asked ask(Phone phone, Wake wake, bool offer_remember = false);

    // The verdict of a request; a decided request is forgotten once its verdict is taken.
    Verdict take_verdict(std::uint64_t id);

    // The asker went away: its request leaves the queue.
    void withdraw(std::uint64_t id);

    // The oldest request up for an answer whose time has come: the one the window prompts for.
    std::optional<ApprovalRequest> front() const;

    // When a request waiting for its time comes up next; nothing when none waits.
    std::optional<Clock::time_point> next_prompt_at() const;

    // The user's answer to a request up for an answer. A Decline settles every request from
    // the same address as well; an Allow only this one.
    void decide(std::uint64_t id, Verdict verdict);

    // Called, outside the lock, whenever a request joins or leaves the queue, so that the window
    // can show the prompt at once rather than at its next timed redraw. Empty to stop.
    void set_on_change(Wake notify);

private:
    struct Pending {
        std::uint64_t id;
        Phone phone;
        Wake wake;
        bool offer_remember = false;
        Clock::time_point shown_from{};  // up for an answer: shown from then on
    };

    // Moves the oldest request waiting behind ip up for an answer, if ip has none up now.
    bool promote(const std::string& ip);
    // Puts a request up for an answer, shown no sooner than prompt_interval after the last one
    // from its address.
    void put_up(Pending pending);

    std::function<Clock::time_point()> now_;
    mutable std::mutex mutex_;
    std::deque<Pending> pending_;  // up for an answer, oldest first; one per address
    std::deque<Pending> waiting_;  // behind a request from the same address
    std::map<std::uint64_t, Verdict> decided_;
    std::map<std::string, Clock::time_point> declined_;     // by address: when
    std::map<std::string, Clock::time_point> prompted_at_;  // by address: the latest prompt's time
    std::uint64_t next_id_ = 1;
    Wake on_change_;
};

// Keeps an answer given too soon from counting: Allow and Decline are ignored until the prompt
// for a request has been on screen for answer_delay, so that a click or Return meant for
// something else as the prompt appears does not decide it. Used by the window's thread alone.
class PromptGuard {
public:
    static constexpr auto answer_delay = std::chrono::milliseconds(800);

    // Notes that the prompt for request id is on screen at now; whether an answer now counts.
    bool answer_counts(std::uint64_t id, Approvals::Clock::time_point now);

private:
    ThreadAffinity thread_;
    std::uint64_t shown_id_ = 0;
    Approvals::Clock::time_point shown_since_;
};

}  // namespace tovarek
