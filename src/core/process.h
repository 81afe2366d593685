#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "core/notices.h"
#include "core/result.h"

namespace tovarek {

// How long a child may run unless its caller says otherwise: far longer than any of the
// short commands the agent runs needs.
inline constexpr std::chrono::milliseconds default_child_limit = std::chrono::seconds(10);

// How a child's standard streams are wired.
enum class ChildStreams {
    inherit,         // stdin from /dev/null; stdout and stderr are the agent's own
    capture_output,  // stdin from /dev/null, stdout captured, stderr discarded
    // stdin from /dev/null, stdout and stderr captured together; a failure carries them after
    // its reason ("{reason}: {output}"), for a caller that must tell failures apart
    capture_output_and_error,
};

// How long a child may run, and who hears that it is slow.
struct ChildWatch {
    // Past it, the child's process group gets SIGTERM and, a moment later, SIGKILL; the run
    // fails with "{program} did not finish within {n} s", logged once.
    std::chrono::milliseconds limit = default_child_limit;
    // When set, a child still running after slow_after raises a notice there that names it,
    // taken back when it ends by itself; one ended at its limit leaves a notice that says so.
    Notices* notices = nullptr;
    std::chrono::milliseconds slow_after = std::chrono::seconds(2);
};

// What a started child left behind: its output, and whether it succeeded.
struct ChildExit {
    std::string output;  // captured standard output, also what it wrote before it was ended
    Result<void> status;  // success only for exit status 0; otherwise why not, as run_child says
};

// On Windows (process_windows.cpp) no child is ever started: every run fails as cannot_run, of
// kind not_found, and end_children has nothing to end.

// Runs argv[0] looked up through PATH with exactly the given arguments, never through
// a shell, in a process group of its own, and waits for it until it exits, reaches its time
// limit, or end_children ends it. Safe to call from any thread.
// The captured standard output (empty with inherit) when the child exited by itself with
// status 0. Otherwise why not: cannot_run(program) when it could not be started (of kind
// not_found when there is no such program, cancelled while end_children holds new ones back), or
// "{program} exited with status {n}", "{program} ended by signal {n}",
// "{program} did not finish within {n} s" (of kind timed_out).
Result<std::string> run_child(const std::vector<std::string>& argv, ChildStreams streams, const ChildWatch& watch = {});

// As run_child with captured output, for a tool whose output counts whatever its exit status:
// fails only with cannot_run(program), when the program could not be started.
Result<ChildExit> run_child_for_output(const std::vector<std::string>& argv, const ChildWatch& watch = {});

// The limit for a child handed a text (a script) of that many bytes: the default, or 40 ms a
// byte when that is longer, so that a long text is not cut short.
std::chrono::milliseconds child_limit_for_text(std::size_t bytes);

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
