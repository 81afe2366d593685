// Windows: the private file's folder lets this user alone in (an access list of its own, nothing
// inherited from above), and what is made inside inherits that.
#include "core/private_file.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "core/windows/error_text.h"
#include "core/windows/this_user.h"

namespace tovarek {
namespace {

Result<void> write_all(HANDLE file, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1 << 20));
        DWORD written = 0;
        if (!::WriteFile(file, text.data() + done, chunk, &written, nullptr) || written == 0) {
            return Error{windows_error_text(::GetLastError())};
        }
        done += written;
    }
    if (!::FlushFileBuffers(file)) return Error{windows_error_text(::GetLastError())};
    return {};
}

}  // namespace

Result<void> write_private_file(const std::filesystem::path& file, const std::string& text) {
    std::error_code ec;
    const auto folder = file.parent_path();
    if (!std::filesystem::exists(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (ec) return Error{"cannot make " + folder.string() + ": " + ec.message()};
    }
    // Set on every write: a folder made by someone else, or loosened since, is closed again.
    TRY(keep_to_this_user(folder));
    // CREATE_NEW: a name placed there beforehand (a link to another file) is never written through;
    // another name is tried.
    std::wstring temporary;
    HANDLE out = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; attempt < 100 && out == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = file.wstring() + L".new-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                    std::to_wstring(::GetTickCount64() % 1000000) + L"-" + std::to_wstring(attempt);
        out = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (out == INVALID_HANDLE_VALUE) {
        return Error{"cannot write in " + folder.string() + ": " + windows_error_text(::GetLastError())};
    }
    Result<void> written = write_all(out, text);
    ::CloseHandle(out);
    if (written && !::MoveFileExW(temporary.c_str(), file.wstring().c_str(),
                                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        written = Error{windows_error_text(::GetLastError())};
    }
    if (!written) {
        ::DeleteFileW(temporary.c_str());
        return Error{"cannot write " + file.string() + ": " + written.error().message};
    }
    return {};
}

}  // namespace tovarek
