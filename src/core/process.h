#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace tovarek {

// How a child's standard streams are wired.
enum class ChildStreams {
    inherit,         // stdin from /dev/null; stdout and stderr are the agent's own
    capture_output,  // stdin from /dev/null, stdout captured, stderr discarded
};

struct ChildResult {
    bool started = false;    // false when the program could not be found or started
    bool succeeded = false;  // exited by itself with status 0
    std::string output;      // captured stdout bytes (capture_output only)
};

// Runs argv[0] looked up through PATH with exactly the given arguments, never through
// a shell, in a process group of its own, and waits for it until it exits or
// end_children ends it. Safe to call from any thread.
ChildResult run_child(const std::vector<std::string>& argv, ChildStreams streams);

// While it lives, run_child starts no child.
class [[nodiscard]] NoNewChildren {
public:
    NoNewChildren() = default;
    ~NoNewChildren();
    NoNewChildren(const NoNewChildren&) = delete;
    NoNewChildren& operator=(const NoNewChildren&) = delete;
};

// For shutdown: sends SIGTERM to every child still running (and to what it started), then
// SIGKILL to those not gone after grace. Returns once every child has exited or the SIGKILL
// is sent; until the result is dropped, no new child is started, so that a thread freed from
// its child does not start the next one.
NoNewChildren end_children(std::chrono::milliseconds grace);

}  // namespace tovarek
