#include "core/process.h"

#include "core/descriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>
#include <string_view>
#include <chrono>
#include <csignal>
#include <mutex>
#include <set>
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

// Waits for the child to exit, then forgets it before reaping it: while it is unreaped its
// pid cannot be reused, so end_children never signals a stranger. Fails unless the child
// exited by itself with status 0.
Result<void> wait_for_exit(pid_t pid, const std::string& program) {
    siginfo_t info{};
    int waited;
    do {
        waited = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    } while (waited < 0 && errno == EINTR);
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
pid_t spawn(char* const* args, const FileActions& files) {
    const SpawnAttributes attributes;
    auto& children = running_children();
    std::lock_guard lock(children.mutex);
    if (children.ended) return 0;
    pid_t pid = 0;
    if (::posix_spawnp(&pid, args[0], &files.actions, &attributes.attributes, args, environ) != 0) return 0;
    children.groups.insert(pid);
    return pid;
}

std::string read_all(int fd) {
    std::string out;
    std::array<char, 16384> buffer;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n > 0) {
            out.append(buffer.data(), static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            return out;
        }
    }
}

}  // namespace

std::string cannot_run(std::string_view program) { return "cannot run " + std::string(program); }

Result<std::string> run_child(const std::vector<std::string>& argv, ChildStreams streams) {
    if (argv.empty()) return Error{cannot_run("")};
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
        const pid_t pid = spawn(args.data(), files);
        if (pid == 0) return Error{cannot_run(program)};
        if (auto exited = wait_for_exit(pid, program); !exited) return exited.error();
        return std::string();
    }

    auto pipe = open_pipe();
    if (!pipe) return Error{cannot_run(program)};
    Fd read_end = std::move(pipe->read_end);
    Fd write_end = std::move(pipe->write_end);
    posix_spawn_file_actions_adddup2(&files.actions, write_end.get(), 1);
    if (streams == ChildStreams::capture_output_and_error) {
        // One pipe for both: the child can never block on a second pipe nobody reads yet.
        posix_spawn_file_actions_adddup2(&files.actions, write_end.get(), 2);
    } else {
        posix_spawn_file_actions_addopen(&files.actions, 2, "/dev/null", O_WRONLY, 0);
    }
    const pid_t pid = spawn(args.data(), files);
    if (pid == 0) return Error{cannot_run(program)};
    // Close our copy of the write end so that the read sees end of file when the child exits.
    write_end.reset();
    std::string output = read_all(read_end.get());
    if (auto exited = wait_for_exit(pid, program); !exited) {
        if (streams != ChildStreams::capture_output_and_error || output.empty()) return exited.error();
        return Error{exited.error().message + ": " + output};
    }
    return output;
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
