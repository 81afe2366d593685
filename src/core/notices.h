#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tovarek {

// What an input worker, or another thread with no window of its own, has learned that the user
// should see (a sound server that is missing, a permission the system refused, a dialog waiting
// for an answer). Each kind is shown once, as its latest text, until it is cleared.
enum class NoticeKind : std::uint8_t {
    sound_server_missing,
    // A command that input waits for is slow (a consent dialog?), or was ended at its time limit.
    slow_command,
};

struct Notice {
    NoticeKind kind;
    std::string text;  // a sentence for the window, as it stands

    bool operator==(const Notice&) const = default;
};

// The hand-off from the threads that raise notices to the window that shows them. Thread-safe.
class Notices {
public:
    // Shows notice in place of an earlier one of the same kind. True when the notice is new or its
    // text changed, so that the caller logs it only once.
    bool raise(Notice notice);

    void clear(NoticeKind kind);

    // The notices to show, in the order they were first raised.
    std::vector<Notice> current() const;

    // Called, outside the lock, when what current() returns changed, so that the window shows it
    // at once. Empty to stop.
    void set_on_change(std::function<void()> notify);

private:
    mutable std::mutex mutex_;
    std::vector<Notice> shown_;
    std::function<void()> on_change_;
};

}  // namespace tovarek
