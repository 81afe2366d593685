#include "platform/x11/keymap_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <utility>

namespace tovarek::platform::x11 {
namespace {

constexpr std::size_t max_record_bytes = 1 << 16;

// A display name as part of a file name: ":0" becomes "_0".
std::string file_name_part(std::string_view display_name) {
    std::string out;
    for (const char c : display_name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        out += plain ? c : '_';
    }
    return out;
}

// Opens one of our own files, never following a link planted in a shared folder.
Result<int> open_own_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Error{"cannot open " + path};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return Error{path + " is not a file of ours"};
    }
    return fd;
}

// flock with a deadline, by polling: an alarm would reach every thread of the agent.
bool lock_within(int fd, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (true) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The record as the last holder of the lock left it; empty when there is none.
std::string read_record(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return {};
    std::string out(max_record_bytes, '\0');
    std::size_t size = 0;
    while (size < out.size()) {
        const ssize_t n = ::read(fd, out.data() + size, out.size() - size);
        if (n > 0) {
            size += static_cast<std::size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(fd);
    out.resize(size);
    return out;
}

// Replaces the record in one step, so that a process killed while writing leaves either the
// old record or the new one, never a mix.
Result<void> replace_record(const std::string& path, const std::string& text) {
    const std::string next = path + ".new";
    ::unlink(next.c_str());
    const int fd = ::open(next.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Error{"cannot write " + next};
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            break;
        }
    }
    ::close(fd);
    if (done < text.size() || ::rename(next.c_str(), path.c_str()) != 0) return Error{"cannot write " + path};
    return {};
}

}  // namespace

std::string lock_directory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') return runtime;
    std::error_code error;
    const auto temporary = std::filesystem::temp_directory_path(error);
    return error ? "/tmp" : temporary.string();
}

Result<KeymapLock> KeymapLock::open(std::string_view display_name) {
    const std::string base = lock_directory() + "/tovarek-keymap-" + std::to_string(::geteuid()) + "-" +
                             file_name_part(display_name);
    const int lock_fd = TRY(open_own_file(base + ".lock"));
    return KeymapLock(lock_fd, base + ".borrowed");
}

Result<void> KeymapLock::take(std::chrono::milliseconds wait) {
    if (!lock_within(lock_fd_, wait)) {
        return Error{"another keyboard kept the keymap for " +
                     std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count()) + " s"};
    }
    return {};
}

void KeymapLock::release() { ::flock(lock_fd_, LOCK_UN); }

bool KeymapLock::has_record() const {
    struct stat info {};
    return ::stat(record_path_.c_str(), &info) == 0 && info.st_size > 0;
}

KeymapLock::KeymapLock(KeymapLock&& other) noexcept
    : lock_fd_(std::exchange(other.lock_fd_, -1)), record_path_(std::move(other.record_path_)) {}

KeymapLock::~KeymapLock() {
    if (lock_fd_ >= 0) ::close(lock_fd_);
}

std::vector<BorrowRecord> KeymapLock::left_behind() const { return parse_records(read_record(record_path_)); }

Result<void> KeymapLock::record(const std::vector<BorrowRecord>& records) {
    return replace_record(record_path_, format_records(records));
}

void KeymapLock::clear() { ::unlink(record_path_.c_str()); }

}  // namespace tovarek::platform::x11
