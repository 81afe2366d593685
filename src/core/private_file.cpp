/*
 * Replaces a file on POSIX by writing the text to a new temporary file beside it, flushing it to
 * the disk and renaming it over the target, so the file holds either the old text or the whole new
 * one. A missing folder is made first; on any failure the temporary file is removed and an error
 * naming the file is returned.
 */
#include "core/private_file.h"

#include <cerrno>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/descriptors.h"

namespace tovarek {
namespace {

Result<void> write_all(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes is reported as EIO, so the loop cannot spin forever.
        if (n <= 0) return Error{describe_errno(n < 0 ? errno : EIO)};
        done += static_cast<std::size_t>(n);
    }
    return {};
}

}  // namespace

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
    // mkostemp fills in the Xs in place, so it needs a writable, NUL-terminated copy; the name it
    // chose is read back below.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const Fd out(::mkostemp(name.data(), O_CLOEXEC));
    if (out.get() < 0) return Error{"cannot write in " + folder.string() + ": " + describe_errno(errno)};
    const std::string temporary(name.data());
    auto written = write_all(out.get(), text);
    if (written && ::fsync(out.get()) != 0) written = Error{describe_errno(errno)};
    if (written && ::rename(temporary.c_str(), file.c_str()) != 0) written = Error{describe_errno(errno)};
    if (!written) {
        ::unlink(temporary.c_str());
        return Error{"cannot write " + file.string() + ": " + written.error().message};
    }
    return {};
}

}  // namespace tovarek
