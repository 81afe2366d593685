/*
 * Finds the agent's folders from Windows known-folder IDs through one helper, known_folder, which
 * wraps SHGetKnownFolderPath and turns a failure into a not_found error that names the folder.
 * private_data_folder also creates its folder and restricts it to this user. screenshots_folder
 * falls back to Pictures\Screenshots.
 */
#include "platform/windows/folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "core/windows/this_user.h"

namespace tovarek::windows {
namespace {

Result<std::filesystem::path> known_folder(const KNOWNFOLDERID& id, const char* name) {
    PWSTR path = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
    if (FAILED(result) || path == nullptr) {
        ::CoTaskMemFree(path);
        return Error{std::string("Windows gave no ") + name + " folder", ErrorKind::not_found};
    }
    // The path is copied before the buffer is freed.
    std::filesystem::path folder(path);
    ::CoTaskMemFree(path);
    return folder;
}

}  // namespace

Result<std::filesystem::path> private_data_folder() {
    const std::filesystem::path folder = TRY(known_folder(FOLDERID_RoamingAppData, "AppData")) / L"Tovarek";
    std::error_code error;
    // With an error_code nothing is thrown, and a folder that already exists is no error.
    std::filesystem::create_directories(folder, error);
    if (error) return Error{"The folder " + folder.string() + " could not be made: " + error.message()};
    // The access list is applied on every call, including when the folder already existed.
    TRY(keep_to_this_user(folder));
    return folder;
}

Result<std::filesystem::path> screenshots_folder() {
    // When the Screenshots lookup fails, its error is dropped and a path under Pictures is built
    // instead.
    if (auto screenshots = known_folder(FOLDERID_Screenshots, "Screenshots")) return screenshots;
    return TRY(known_folder(FOLDERID_Pictures, "Pictures")) / L"Screenshots";
}

Result<std::filesystem::path> fonts_folder() { return known_folder(FOLDERID_Fonts, "Fonts"); }

}  // namespace tovarek::windows
