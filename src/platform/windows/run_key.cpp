/*
 * Reads and writes the per-user Run value that starts the program at sign-in, along with the Task
 * Manager record under StartupApproved\Run that can turn it off. run_at_login_enabled needs the
 * Run value to be present and that record to be absent or not marked off. set_run_at_login writes
 * or deletes the Run value, then deletes the record.
 */
#include "platform/windows/run_key.h"

#include <windows.h>

#include <optional>
#include <vector>

namespace tovarek::windows {
namespace {

// The value's data as bytes, or nothing when it is missing.
std::optional<std::vector<unsigned char>> read_value(const wchar_t* key, const wchar_t* name) {
    DWORD size = 0;
    // The first call only asks for the size; RRF_RT_ANY accepts the value whatever its type.
    if (::RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY, nullptr, nullptr, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::vector<unsigned char> data(size);
    if (::RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY, nullptr, data.data(), &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The second call sets size to what it actually wrote, which can be less than the first
    // answer.
    data.resize(size);
    return data;
}

Error registry_error(const char* what, LSTATUS status) {
    return Error{std::string(what) + " (Windows error " + std::to_string(status) + ")", ErrorKind::refused};
}

}  // namespace

std::wstring run_command(const std::wstring& program) { return L"\"" + program + L"\""; }

bool startup_approved_says_off(const std::vector<unsigned char>& record) {
    // An empty record is not read as off; only the low bit of the first byte decides.
    return !record.empty() && (record[0] & 1u) != 0;
}

bool run_at_login_enabled() {
    if (!read_value(run_key_path, run_value_name)) return false;
    const auto approved = read_value(startup_approved_path, run_value_name);
    // A missing StartupApproved record counts as on.
    return !approved || !startup_approved_says_off(*approved);
}

Result<void> set_run_at_login(bool enabled, const std::wstring& program) {
    HKEY key = nullptr;
    LSTATUS status = ::RegCreateKeyExW(HKEY_CURRENT_USER, run_key_path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                       nullptr);
    if (status != ERROR_SUCCESS) return registry_error("The Run key could not be opened", status);
    if (enabled) {
        const std::wstring command = run_command(program);
        // The byte count includes the terminating wide null that REG_SZ data carries.
        status = ::RegSetValueExW(key, run_value_name, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                                  static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    } else {
        status = ::RegDeleteValueW(key, run_value_name);
        // Removing a value that is already gone counts as success.
        if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
    }
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        return registry_error(enabled ? "Starting at login could not be written" : "Starting at login could not be removed",
                              status);
    }
    // Task Manager's "off" would keep the new entry from starting; without a record it counts as on.
    const LSTATUS cleared = ::RegDeleteKeyValueW(HKEY_CURRENT_USER, startup_approved_path, run_value_name);
    (void)cleared;  // usually there is none
    return {};
}

}  // namespace tovarek::windows
