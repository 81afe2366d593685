#include "core/phone_book_file.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/config_home.h"

namespace tovarek {
namespace {

std::string describe_errno(int error) { return std::generic_category().message(error); }

// Closes a descriptor when it goes.
struct FileDescriptor {
    int fd = -1;
    FileDescriptor(int value) : fd(value) {}
    FileDescriptor(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

Result<void> write_all(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Error{describe_errno(n < 0 ? errno : EIO)};
        done += static_cast<std::size_t>(n);
    }
    return {};
}

}  // namespace

Result<std::optional<std::string>> read_phone_file(const std::filesystem::path& file) {
    // O_NONBLOCK: opening a FIFO does not wait for a writer; a link is refused (ELOOP).
    const FileDescriptor in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (in.fd < 0) {
        if (errno == ENOENT) return std::optional<std::string>();
        if (errno == ELOOP) return Error{"it is a link", ErrorKind::damaged};
        return Error{describe_errno(errno)};
    }
    struct stat status {};
    if (::fstat(in.fd, &status) != 0) return Error{describe_errno(errno)};
    if (!S_ISREG(status.st_mode)) return Error{"it is not a regular file", ErrorKind::damaged};
    if (static_cast<std::uintmax_t>(status.st_size) > max_phone_file_bytes) {
        return Error{"it is larger than this program ever writes", ErrorKind::damaged};
    }
    // Read to the cap and one byte beyond, in case the file grew since fstat.
    std::string text(max_phone_file_bytes + 1, '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::read(in.fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Error{describe_errno(errno)};
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (done > max_phone_file_bytes) return Error{"it is larger than this program ever writes", ErrorKind::damaged};
    text.resize(done);
    return std::optional<std::string>(std::move(text));
}

Result<void> write_private_file(const std::filesystem::path& file, const std::string& text) {
    std::error_code ec;
    const auto folder = file.parent_path();
    if (!std::filesystem::exists(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (ec) return Error{"cannot make " + folder.string() + ": " + ec.message()};
        ::chmod(folder.c_str(), 0700);
    }
    // mkostemp creates the file with O_EXCL and mode 0600: a name placed there beforehand
    // (a link to another file) makes it pick another name, never write through it.
    std::string pattern = file.string() + ".new-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const FileDescriptor out = ::mkostemp(name.data(), O_CLOEXEC);
    if (out.fd < 0) return Error{"cannot write in " + folder.string() + ": " + describe_errno(errno)};
    const std::string temporary(name.data());
    auto written = write_all(out.fd, text);
    if (written && ::fsync(out.fd) != 0) written = Error{describe_errno(errno)};
    if (written && ::rename(temporary.c_str(), file.c_str()) != 0) written = Error{describe_errno(errno)};
    if (!written) {
        ::unlink(temporary.c_str());
        return Error{"cannot write " + file.string() + ": " + written.error().message};
    }
    return {};
}

std::optional<std::filesystem::path> config_folder() {
    const char* home = std::getenv("HOME");
#if defined(__APPLE__)
    if (home == nullptr || *home != '/') return std::nullopt;
    return std::filesystem::path(home) / "Library" / "Application Support" / "Tovarek";
#else
    (void)home;
    const auto config = xdg_config_home();
    if (!config) return std::nullopt;
    return *config / "tovarek";
#endif
}

}  // namespace tovarek
