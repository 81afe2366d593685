#include "core/process.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

extern char** environ;

namespace tovarek {
namespace {

// Owns one file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.release();
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// posix_spawn_file_actions_t with its destroy call.
struct FileActions {
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t actions;
};

bool wait_succeeded(pid_t pid) {
    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    return waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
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

ChildResult run_child(const std::vector<std::string>& argv, ChildStreams streams) {
    ChildResult result;
    if (argv.empty()) return result;

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    FileActions files;
    Fd read_end;
    if (streams == ChildStreams::capture_output) {
        int fds[2];
        if (::pipe(fds) != 0) return result;
        read_end = Fd(fds[0]);
        Fd write_end(fds[1]);
        // Close-on-exec keeps other children (spawned by other threads) from holding the pipe open.
        ::fcntl(read_end.get(), F_SETFD, FD_CLOEXEC);
        ::fcntl(write_end.get(), F_SETFD, FD_CLOEXEC);
        posix_spawn_file_actions_addopen(&files.actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&files.actions, write_end.get(), 1);
        posix_spawn_file_actions_addopen(&files.actions, 2, "/dev/null", O_WRONLY, 0);

        pid_t pid = 0;
        if (::posix_spawnp(&pid, args[0], &files.actions, nullptr, args.data(), environ) != 0) {
            return result;
        }
        result.started = true;
        // Close our copy of the write end so that the read sees end of file when the child exits.
        write_end.reset();
        result.output = read_all(read_end.get());
        result.succeeded = wait_succeeded(pid);
        return result;
    }

    pid_t pid = 0;
    if (::posix_spawnp(&pid, args[0], &files.actions, nullptr, args.data(), environ) != 0) {
        return result;
    }
    result.started = true;
    result.succeeded = wait_succeeded(pid);
    return result;
}

}  // namespace tovarek
