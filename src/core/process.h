#pragma once

#include <string>
#include <vector>

namespace tovarek {

// How a child's standard streams are wired.
enum class ChildStreams {
    inherit,         // stdin, stdout and stderr are the agent's own
    capture_output,  // stdin from /dev/null, stdout captured, stderr discarded
};

struct ChildResult {
    bool started = false;    // false when the program could not be found or started
    bool succeeded = false;  // exited by itself with status 0
    std::string output;      // captured stdout bytes (capture_output only)
};

// Runs argv[0] looked up through PATH with exactly the given arguments, never through
// a shell, and waits for it without a time limit. Safe to call from any thread.
ChildResult run_child(const std::vector<std::string>& argv, ChildStreams streams);

}  // namespace tovarek
