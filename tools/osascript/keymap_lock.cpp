#include "osascript/keymap_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>

namespace tovarek::helper {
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

void on_alarm(int) {}

// flock with a deadline: the alarm interrupts the wait.
bool lock_within(int fd, std::chrono::seconds wait) {
    struct sigaction quiet {}, previous {};
    quiet.sa_handler = on_alarm;
    sigemptyset(&quiet.sa_mask);
    quiet.sa_flags = 0;  // no SA_RESTART: flock must return EINTR
    ::sigaction(SIGALRM, &quiet, &previous);
    ::alarm(static_cast<unsigned>(wait.count()));
    const int status = ::flock(fd, LOCK_EX);
    ::alarm(0);
    ::sigaction(SIGALRM, &previous, nullptr);
    return status == 0;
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

// Replaces the record in one step, so that a helper killed while writing leaves either the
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

struct XFreeDeleter {
    void operator()(void* data) const { XFree(data); }
};

}  // namespace

std::string lock_directory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') return runtime;
    std::error_code error;
    const auto temporary = std::filesystem::temp_directory_path(error);
    return error ? "/tmp" : temporary.string();
}

Result<KeymapLock> KeymapLock::acquire(std::string_view display_name) {
    const std::string base = lock_directory() + "/tovarek-keymap-" + std::to_string(::geteuid()) + "-" +
                             file_name_part(display_name);
    auto lock_fd = open_own_file(base + ".lock");
    if (!lock_fd) return lock_fd.error();
    if (!lock_within(*lock_fd, lock_wait)) {
        ::close(*lock_fd);
        return Error{"another osascript kept the keymap for " + std::to_string(lock_wait.count()) + " s"};
    }
    return KeymapLock(*lock_fd, base + ".borrowed");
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

Result<void> restore_left_behind(Display* display, const std::vector<BorrowRecord>& records) {
    int min_keycode = 0, max_keycode = 0;
    XDisplayKeycodes(display, &min_keycode, &max_keycode);
    for (const auto& r : records) {
        if (r.keycode < min_keycode || r.keycode > max_keycode) continue;
        int per_keycode = 0;
        const std::unique_ptr<KeySym, XFreeDeleter> syms(XGetKeyboardMapping(display, r.keycode, 1, &per_keycode));
        if (!syms || per_keycode < 1) return Error{"cannot read the keymap"};
        const KeySym first = syms.get()[0];
        // The server may drop the copies on levels beyond its groups: NoSymbol there still matches.
        const bool still_lent =
            first != NoSymbol && std::find(r.lent.begin(), r.lent.end(), first) != r.lent.end() &&
            std::all_of(syms.get(), syms.get() + per_keycode, [&](KeySym k) { return k == first || k == NoSymbol; });
        if (!still_lent) continue;
        std::vector<KeySym> original(r.original.begin(), r.original.end());
        XChangeKeyboardMapping(display, r.keycode, static_cast<int>(original.size()), original.data(), 1);
    }
    XSync(display, False);
    return {};
}

}  // namespace tovarek::helper
