// Windows: the agent's files live in %APPDATA%\Tovarek (the roaming application data folder).
#include "core/config_home.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace tovarek {

std::optional<std::filesystem::path> config_folder() {
    PWSTR path = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &path);
    std::optional<std::filesystem::path> folder;
    if (SUCCEEDED(result) && path != nullptr) folder = std::filesystem::path(path) / L"Tovarek";
    ::CoTaskMemFree(path);
    return folder;
}

}  // namespace tovarek
