#pragma once

// "Start at login" on Windows: a value under the user's Run key, which Explorer starts at sign-in,
// unless the user turned it off in Task Manager's startup apps (StartupApproved\Run).

#include <string>
#include <vector>

#include "core/result.h"

namespace tovarek::windows {

inline constexpr wchar_t run_key_path[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t startup_approved_path[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
inline constexpr wchar_t run_value_name[] = L"Tovarek";

// The command the Run value holds: the program's path, quoted.
std::wstring run_command(const std::wstring& program);

// Whether Task Manager's record marks the entry off: its first byte is odd (2 on, 3 off).
bool startup_approved_says_off(const std::vector<unsigned char>& record);

// Whether the Run value is there and not turned off in Task Manager.
bool run_at_login_enabled();

// Writes (with the program's path) or removes the Run value. Turning it on also clears a "turned
// off" left by Task Manager: the user has just asked for it in the agent's window.
Result<void> set_run_at_login(bool enabled, const std::wstring& program);

}  // namespace tovarek::windows
