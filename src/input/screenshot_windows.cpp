// Windows: the screenshot's file made with CREATE_NEW; the home folder from USERPROFILE.
#include "input/screenshot.h"

#include <windows.h>

#include <cstdlib>

#include "core/utf8.h"

namespace tovarek {

namespace fs = std::filesystem;

namespace {

// Far more than a second's worth of screenshots; past it something else is wrong.
constexpr int most_copies = 100;

}  // namespace

Result<fs::path> reserve_screenshot_file(const fs::path& folder, const std::tm& local_time) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return Error{"Could not create " + folder.string() + ": " + error.message()};
    for (int copy = 1; copy <= most_copies; ++copy) {
        const fs::path path = folder / fs::u8path(screenshot_name(local_time, copy));
        const HANDLE file = ::CreateFileW(path.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file);
            return path;
        }
        const DWORD code = ::GetLastError();
        if (code != ERROR_FILE_EXISTS) {
            return Error{"Could not create " + path.string() + ": Windows error " + std::to_string(code)};
        }
    }
    return Error{"Too many screenshots in one second in " + folder.string()};
}

// HOME when a program set it to a Windows path, else USERPROFILE, which Windows sets for every
// user; read as UTF-16, so that a name outside the system's code page ("Zoë") comes through.
std::optional<std::string> home_directory(const char* home_variable) {
    if (home_variable != nullptr && is_valid_utf8(home_variable) && fs::u8path(home_variable).is_absolute()) {
        return std::string(home_variable);
    }
    const wchar_t* profile = ::_wgetenv(L"USERPROFILE");
    if (profile == nullptr) return std::nullopt;
    const fs::path path(profile);
    if (!path.is_absolute()) return std::nullopt;
    return path.string();
}

}  // namespace tovarek
