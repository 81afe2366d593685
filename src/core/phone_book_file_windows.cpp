// Windows: the phones file is read only when it is a plain file on a disk, not a link (a reparse
// point, which is not followed) nor a folder, a pipe or a device.
#include "core/phone_book_file.h"

#include <windows.h>

#include "core/windows/error_text.h"

namespace tovarek {

Result<std::optional<std::string>> read_phone_file(const std::filesystem::path& file) {
    // FILE_FLAG_BACKUP_SEMANTICS opens a folder too, so that it is told apart from a missing file.
    const HANDLE in = ::CreateFileW(file.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (in == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::optional<std::string>();
        return Error{windows_error_text(error)};
    }
    struct Closer {
        HANDLE handle;
        ~Closer() { ::CloseHandle(handle); }
    } const closer{in};
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(in, &information)) return Error{windows_error_text(::GetLastError())};
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return Error{"it is a link", ErrorKind::damaged};
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || ::GetFileType(in) != FILE_TYPE_DISK) {
        return Error{"it is not a regular file", ErrorKind::damaged};
    }
    const unsigned long long size =
        (static_cast<unsigned long long>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    if (size > max_phone_file_bytes) return Error{"it is larger than this program ever writes", ErrorKind::damaged};
    // Read to the cap and one byte beyond, in case the file grew since.
    std::string text(max_phone_file_bytes + 1, '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        DWORD n = 0;
        if (!::ReadFile(in, text.data() + done, static_cast<DWORD>(text.size() - done), &n, nullptr)) {
            return Error{windows_error_text(::GetLastError())};
        }
        if (n == 0) break;
        done += n;
    }
    if (done > max_phone_file_bytes) return Error{"it is larger than this program ever writes", ErrorKind::damaged};
    text.resize(done);
    return std::optional<std::string>(std::move(text));
}

}  // namespace tovarek
