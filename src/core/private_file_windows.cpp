// Windows: the private file's folder lets this user alone in (an access list of its own, nothing
// inherited from above), and what is made inside inherits that.
#include "core/private_file.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <string>
#include <vector>

#include "core/windows/error_text.h"

namespace tovarek {
namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

Result<std::wstring> current_user_sid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return Error{"cannot read this user's identity: " + windows_error_text(::GetLastError())};
    }
    const OwnedHandle owned(token);
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        return Error{"cannot read this user's identity: " + windows_error_text(::GetLastError())};
    }
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
        return Error{"cannot read this user's identity: " + windows_error_text(::GetLastError())};
    }
    std::wstring sid(text);
    ::LocalFree(text);
    return sid;
}

// Full control for this user alone, inherited by files and folders inside, nothing from above.
Result<void> keep_to_this_user(const std::filesystem::path& folder) {
    const std::wstring sddl = L"D:P(A;OICI;FA;;;" + TRY(current_user_sid()) + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        return Error{"cannot make the access list of " + folder.string()};
    }
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    ::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    std::wstring path = folder.wstring();
    const DWORD status = ::SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                                 nullptr, nullptr, dacl, nullptr);
    ::LocalFree(descriptor);
    if (status != ERROR_SUCCESS) return Error{"cannot keep " + folder.string() + " private: " + windows_error_text(status)};
    return {};
}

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
