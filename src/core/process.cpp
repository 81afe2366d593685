#include "core/process.h"

#include "core/descriptors.h"
#include "core/log.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

extern char** environ;

namespace tovarek {
namespace {

// posix_spawn_file_actions_t with its destroy call.
struct FileActions {
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t actions;
};

// The children still running, so that shutdown can end them. Each child leads a process group
// of its own, so that what it started (a shell's sleep, the helper's pactl) ends with it.
struct RunningChildren {
    std::mutex mutex;
    std::set<pid_t> groups;
    bool ended = false;  // after end_children: nothing new is started
};

RunningChildren& running_children() {
    static RunningChildren children;
    return children;
}

using Clock = std::chrono::steady_clock;

// How long a child ended at its limit has between SIGTERM and SIGKILL.
constexpr auto term_grace = std::chrono::milliseconds(500);

std::string whole_seconds(std::chrono::milliseconds limit) {
    return std::to_string((limit.count() + 999) / 1000);
}

// Watches one child from a thread of its own while the caller waits for it: tells the notices
// when the child is slow, and past the limit ends its process group, SIGTERM then SIGKILL.
// The caller stops it after the child has exited and before reaping it, so that a signal
// never reaches a process that took over the pid.
class Watchdog {
public:
    Watchdog(pid_t group, std::string program, const ChildWatch& watch)
        : group_(group), program_(std::move(program)), watch_(watch), thread_([this] { run(); }) {}
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    ~Watchdog() { stop(); }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            if (done_) return;
            done_ = true;
        }
        changed_.notify_one();
        thread_.join();
        if (!watch_.notices) return;
        if (timed_out_) {
            watch_.notices->raise({NoticeKind::slow_command,
                                   program_ + " did not finish within " + whole_seconds(watch_.limit) +
                                       " s and was ended. If the system asked for your consent, allow Tovarek "
                                       "and try again."});
        } else if (told_slow_ || told_before()) {
            watch_.notices->clear(NoticeKind::slow_command);
        }
    }

    // Whether the child was ended at its limit; valid after stop().
    bool timed_out() const { return timed_out_; }

private:
    void run() {
        const auto start = Clock::now();
        std::unique_lock lock(mutex_);
        const auto finished = [this] { return done_; };
        if (watch_.notices && watch_.slow_after < watch_.limit) {
            if (changed_.wait_until(lock, start + watch_.slow_after, finished)) return;
            told_slow_ = true;
            watch_.notices->raise({NoticeKind::slow_command,
                                   program_ + " has been running for " + whole_seconds(watch_.slow_after) +
                                       " s: the system may be asking for your consent (on a Mac, whether Tovarek "
                                       "may control System Events). The phone's input waits for it, " +
                                       whole_seconds(watch_.limit) + " s at most."});
        }
        if (changed_.wait_until(lock, start + watch_.limit, finished)) return;
        timed_out_ = true;
        log_error(program_ + " did not finish within " + whole_seconds(watch_.limit) + " s; ended");
        ::kill(-group_, SIGTERM);
        if (changed_.wait_for(lock, term_grace, finished)) return;
        ::kill(-group_, SIGKILL);
        changed_.wait(lock, finished);
    }

    // A notice an earlier run of the same kind left (one that timed out) is taken back once a
    // run of that program ends by itself in time.
    bool told_before() const {
        for (const Notice& notice : watch_.notices->current()) {
            if (notice.kind == NoticeKind::slow_command && notice.text.starts_with(program_ + " ")) return true;
        }
        return false;
    }

    const pid_t group_;
    const std::string program_;
    const ChildWatch watch_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    bool told_slow_ = false;
    bool timed_out_ = false;
    std::thread thread_;
};

// Waits until the child has exited, leaving it unreaped (its pid stays reserved).
void wait_until_exited(pid_t pid) {
    siginfo_t info{};
    int waited;
    do {
        waited = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    } while (waited < 0 && errno == EINTR);
}

// Forgets the exited child before reaping it: while it is unreaped its pid cannot be reused,
// so end_children never signals a stranger. Fails unless the child exited by itself with
// status 0.
Result<void> reap(pid_t pid, const std::string& program) {
    {
        auto& children = running_children();
        std::lock_guard lock(children.mutex);
        children.groups.erase(pid);
    }
    int status = 0;
    pid_t reaped;
    do {
        reaped = ::waitpid(pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    if (reaped != pid) return Error{"lost track of " + program};
    if (WIFSIGNALED(status)) return Error{program + " ended by signal " + std::to_string(WTERMSIG(status))};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return Error{program + " exited with status " + std::to_string(WEXITSTATUS(status))};
    }
    return {};
}

// posix_spawnattr_t with its destroy call: each child in a new process group. A child gets
// standard input, output and error only: every other descriptor of the agent is close-on-exec
// (descriptors.h), and where the system offers it (macOS), the spawn closes all others too.
struct SpawnAttributes {
    SpawnAttributes() {
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setpgroup(&attributes, 0);
        short flags = POSIX_SPAWN_SETPGROUP;
#ifdef POSIX_SPAWN_CLOEXEC_DEFAULT
        flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
#endif
        posix_spawnattr_setflags(&attributes, flags);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    posix_spawnattr_t attributes;
};

// Starts the child and notes it as running, unless shutdown has begun; 0 when not started.
// Why a child was not started: not found when no such program runs, cancelled while the agent
// is ending its children.
Error not_started(std::string_view program, ErrorKind kind) { return Error{cannot_run(program), kind}; }

Result<pid_t> spawn(char* const* args, const FileActions& files) {
    const SpawnAttributes attributes;
    auto& children = running_children();
    std::lock_guard lock(children.mutex);
    if (children.ended) return not_started(args[0], ErrorKind::cancelled);
    pid_t pid = 0;
    if (const int failed = ::posix_spawnp(&pid, args[0], &files.actions, &attributes.attributes, args, environ)) {
        return not_started(args[0], failed == ENOENT ? ErrorKind::not_found : ErrorKind::failed);
    }
    children.groups.insert(pid);
    return pid;
}

// Reads until end of file, or until the deadline: a grandchild that left the process group
// may hold the pipe open after the child has gone.
std::string read_all(int fd, Clock::time_point deadline) {
    std::string out;
    std::array<char, 16384> buffer;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(std::clamp<long long>(left, 0, 60'000)));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) {
            if (polled == 0 && left > 0) continue;
            return out;
        }
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n > 0) {
            out.append(buffer.data(), static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            return out;
        }
    }
}

// A started child's run from start to reaping, under its watchdog.
ChildExit finish(pid_t pid, const std::string& program, const ChildWatch& watch, int output_fd) {
    ChildExit ended;
    std::optional<Watchdog> watchdog;
    try {
        watchdog.emplace(pid, program, watch);
    } catch (const std::system_error&) {
        // Without a watchdog there is no limit: the child is not let run unwatched.
        ::kill(-pid, SIGKILL);
    }
    if (output_fd >= 0) ended.output = read_all(output_fd, Clock::now() + watch.limit + 2 * term_grace);
    wait_until_exited(pid);
    if (watchdog) watchdog->stop();
    ended.status = reap(pid, program);
    if (!watchdog) {
        ended.status = not_started(program, ErrorKind::failed);
    } else if (watchdog->timed_out()) {
        ended.status = Error{program + " did not finish within " + whole_seconds(watch.limit) + " s", ErrorKind::timed_out};
    }
    return ended;
}

// Starts argv; with capture, its standard output comes back through a pipe.
Result<ChildExit> start_and_finish(const std::vector<std::string>& argv, ChildStreams streams,
                                   const ChildWatch& watch) {
    if (argv.empty()) return not_started("", ErrorKind::not_found);
    const std::string& program = argv.front();
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    FileActions files;
    // A child in a process group of its own must not read the terminal: it would be stopped.
    posix_spawn_file_actions_addopen(&files.actions, 0, "/dev/null", O_RDONLY, 0);
#ifdef POSIX_SPAWN_CLOEXEC_DEFAULT
    // Everything not named in the file actions is closed in the child.
    if (streams == ChildStreams::inherit) {
        posix_spawn_file_actions_addinherit_np(&files.actions, 1);
        posix_spawn_file_actions_addinherit_np(&files.actions, 2);
    }
#endif
    if (streams == ChildStreams::inherit) {
        const pid_t pid = TRY(spawn(args.data(), files));
        return finish(pid, program, watch, -1);
    }

    auto pipe = open_pipe();
    if (!pipe) return not_started(program, ErrorKind::failed);
    Fd read_end = std::move(pipe->read_end);
    Fd write_end = std::move(pipe->write_end);
    posix_spawn_file_actions_adddup2(&files.actions, write_end.get(), 1);
    if (streams == ChildStreams::capture_output_and_error) {
        // One pipe for both: the child can never block on a second pipe nobody reads yet.
        posix_spawn_file_actions_adddup2(&files.actions, write_end.get(), 2);
    } else {
        posix_spawn_file_actions_addopen(&files.actions, 2, "/dev/null", O_WRONLY, 0);
    }
    const pid_t pid = TRY(spawn(args.data(), files));
    // Close our copy of the write end so that the read sees end of file when the child exits.
    write_end.reset();
    return finish(pid, program, watch, read_end.get());
}

}  // namespace

Result<std::string> run_child(const std::vector<std::string>& argv, ChildStreams streams, const ChildWatch& watch) {
    ChildExit exit = TRY(start_and_finish(argv, streams, watch));
    if (!exit.status) {
        if (streams != ChildStreams::capture_output_and_error || exit.output.empty()) return exit.status.error();
        return Error{exit.status.error().message + ": " + exit.output, exit.status.error().kind};
    }
    return std::move(exit.output);
}

Result<ChildExit> run_child_for_output(const std::vector<std::string>& argv, const ChildWatch& watch) {
    return start_and_finish(argv, ChildStreams::capture_output, watch);
}

NoNewChildren::~NoNewChildren() {
    auto& children = running_children();
    std::lock_guard lock(children.mutex);
    children.ended = false;
}

NoNewChildren end_children(std::chrono::milliseconds grace) {
    auto& children = running_children();
    const auto signal_all = [&](int signal) {
        std::lock_guard lock(children.mutex);
        children.ended = true;
        for (const pid_t group : children.groups) ::kill(-group, signal);
        return !children.groups.empty();
    };
    if (!signal_all(SIGTERM)) return {};
    // The threads that wait for the children forget each one as it exits.
    const auto give_up = std::chrono::steady_clock::now() + grace;
    while (std::chrono::steady_clock::now() < give_up) {
        {
            std::lock_guard lock(children.mutex);
            if (children.groups.empty()) return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    signal_all(SIGKILL);
    return {};
}

}  // namespace tovarek
