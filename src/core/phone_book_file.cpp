#include "core/phone_book_file.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/config_home.h"
#include "core/descriptors.h"

namespace tovarek {

Result<std::optional<std::string>> read_phone_file(const std::filesystem::path& file) {
    // O_NONBLOCK: opening a FIFO does not wait for a writer; a link is refused (ELOOP).
    const Fd in(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (in.get() < 0) {
        if (errno == ENOENT) return std::optional<std::string>();
        if (errno == ELOOP) return Error{"it is a link", ErrorKind::damaged};
        return Error{describe_errno(errno)};
    }
    struct stat status {};
    if (::fstat(in.get(), &status) != 0) return Error{describe_errno(errno)};
    if (!S_ISREG(status.st_mode)) return Error{"it is not a regular file", ErrorKind::damaged};
    if (static_cast<std::uintmax_t>(status.st_size) > max_phone_file_bytes) {
        return Error{"it is larger than this program ever writes", ErrorKind::damaged};
    }
    // Read to the cap and one byte beyond, in case the file grew since fstat.
    std::string text(max_phone_file_bytes + 1, '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::read(in.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Error{describe_errno(errno)};
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (done > max_phone_file_bytes) return Error{"it is larger than this program ever writes", ErrorKind::damaged};
    text.resize(done);
    return std::optional<std::string>(std::move(text));
}

}  // namespace tovarek
