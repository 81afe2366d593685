#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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
};

// The hand-off between connection handlers, which ask whether a phone may control this
// computer, and the window, where the user answers. Thread-safe. A phone allowed once is
// allowed for the rest of the run; nothing is kept between runs.
class Approvals {
public:
    // Called once, on the deciding thread, when a request gets its verdict. It must only
    // hand the news over (post to the asker's executor), never block.
    using Wake = std::function<void()>;

    struct Asked {
        Verdict verdict = Verdict::pending;  // allowed at once, or pending with id
        std::uint64_t id = 0;
    };

    Asked ask(Phone phone, Wake wake);

    // The verdict of a request; a decided request is forgotten once its verdict is taken.
    Verdict take_verdict(std::uint64_t id);

    // The asker went away: its pending request leaves the queue.
    void withdraw(std::uint64_t id);

    // The oldest pending request: the one the window prompts for.
    std::optional<ApprovalRequest> front() const;

    // The user's answer. Allowing a phone also allows its other pending requests.
    void decide(std::uint64_t id, Verdict verdict);

    // Called, outside the lock, whenever a request joins or leaves the queue, so that the window
    // can show the prompt at once rather than at its next timed redraw. Empty to stop.
    void set_on_change(Wake notify);

private:
    struct Pending {
        std::uint64_t id;
        Phone phone;
        Wake wake;
    };

    mutable std::mutex mutex_;
    std::deque<Pending> pending_;
    std::map<std::uint64_t, Verdict> decided_;
    std::vector<Phone> allowed_;
    std::uint64_t next_id_ = 1;
    Wake on_change_;
};

}  // namespace tovarek
