#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace tovarek {

// How a child's standard streams are wired.
enum class ChildStreams {
    inherit,         // stdin from /dev/null; stdout and stderr are the agent's own
    capture_output,  // stdin from /dev/null, stdout captured, stderr discarded
    // stdin from /dev/null, stdout and stderr captured together; a failure carries them after
    // its reason ("{reason}: {output}"), for a caller that must tell failures apart
    capture_output_and_error,
};

// Runs argv[0] looked up through PATH with exactly the given arguments, never through
// a shell, in a process group of its own, and waits for it until it exits or
// end_children ends it. Safe to call from any thread.
// The captured standard output (empty with inherit) when the child exited by itself with
// status 0. Otherwise why not: cannot_run(program) when it could not be started, or
// "{program} exited with status {n}", "{program} ended by signal {n}".
Result<std::string> run_child(const std::vector<std::string>& argv, ChildStreams streams);

// "cannot run {program}": run_child's failure when the program could not be started at all.
std::string cannot_run(std::string_view program);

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
