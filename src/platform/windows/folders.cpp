#include "platform/windows/folders.h"

#include <windows.h>
#include <aclapi.h>
#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "platform/windows/user_objects.h"

namespace tovarek::windows {
namespace {

Result<std::filesystem::path> known_folder(const KNOWNFOLDERID& id, const char* name) {
    PWSTR path = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
    if (FAILED(result) || path == nullptr) {
        ::CoTaskMemFree(path);
        return Error{std::string("Windows gave no ") + name + " folder", ErrorKind::not_found};
    }
    std::filesystem::path folder(path);
    ::CoTaskMemFree(path);
    return folder;
}

// Full control for the user alone, inherited by what is made inside, nothing from above.
Result<void> keep_to_this_user(const std::filesystem::path& folder) {
    const std::wstring sid = TRY(user_sid());
    const std::wstring sddl = L"D:P(A;OICI;FA;;;" + sid + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        return Error{"The private folder's access list could not be made"};
    }
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    std::wstring path = folder.wstring();
    const DWORD status = ::SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                                 nullptr, nullptr, dacl, nullptr);
    ::LocalFree(descriptor);
    if (status != ERROR_SUCCESS) {
        return Error{"The private folder's access could not be set (Windows error " + std::to_string(status) + ")",
                     ErrorKind::refused};
    }
    return {};
}

}  // namespace

Result<std::filesystem::path> private_data_folder() {
    const std::filesystem::path folder = TRY(known_folder(FOLDERID_RoamingAppData, "AppData")) / L"Tovarek";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return Error{"The folder " + folder.string() + " could not be made: " + error.message()};
    TRY(keep_to_this_user(folder));
    return folder;
}

Result<std::filesystem::path> screenshots_folder() {
    if (auto screenshots = known_folder(FOLDERID_Screenshots, "Screenshots")) return screenshots;
    return TRY(known_folder(FOLDERID_Pictures, "Pictures")) / L"Screenshots";
}

Result<std::filesystem::path> fonts_folder() { return known_folder(FOLDERID_Fonts, "Fonts"); }

}  // namespace tovarek::windows
