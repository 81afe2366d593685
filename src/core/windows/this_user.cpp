// Windows: who this user is, and folders that let this user alone in.
#include "core/windows/this_user.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <vector>

#include "core/windows/error_text.h"

namespace tovarek {
namespace {

struct TokenCloser {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};

}  // namespace

Result<std::wstring> this_user_sid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return Error{"cannot read this user's identity: " + windows_error_text(::GetLastError())};
    }
    const std::unique_ptr<void, TokenCloser> owned(token);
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
    const std::wstring sddl = L"D:P(A;OICI;FA;;;" + TRY(this_user_sid()) + L")";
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

}  // namespace tovarek
