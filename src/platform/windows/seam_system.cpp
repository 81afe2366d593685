// The Windows answers to the seam's permissions, login items, instance lock and environment.
#include <windows.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/instance_lock.h"
#include "platform/login_items.h"
#include "platform/permissions.h"
#include "platform/windows/folders.h"
#include "platform/windows/run_key.h"
#include "platform/windows/user_objects.h"

namespace tovarek::platform {

// Windows asks for none of macOS's permissions.
void ask_for_input_permission() {}
void remember_permission_allowed(Permission) {}
bool permission_allowed_to_other_build(Permission) { return false; }
void open_accessibility_settings() {}
bool screen_capture_allowed() { return true; }
void open_screen_recording_settings() {}
void ask_for_screen_capture_permission() {}
void open_automation_settings() {}

namespace {

// The running program's full path.
std::optional<std::wstring> own_program() {
    std::vector<wchar_t> path(MAX_PATH);
    for (int attempt = 0; attempt < 6; ++attempt) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::nullopt;
        if (length < path.size()) return std::wstring(path.data(), length);
        path.resize(path.size() * 2);
    }
    return std::nullopt;
}

}  // namespace

StartAtLoginStatus start_at_login_status() {
    return windows::run_at_login_enabled() ? StartAtLoginStatus::on : StartAtLoginStatus::off;
}

// Windows asks no approval beyond the Run value (Task Manager's switch is read as off).
void open_login_items_settings() {}

std::optional<std::string> start_at_login_unavailable() {
    if (!own_program()) return "Windows did not say where Tovarek runs from.";
    return std::nullopt;
}

Result<void> set_start_at_login(bool enabled) {
    const auto program = own_program();
    if (!program) return Error{"Windows did not say where Tovarek runs from."};
    return windows::set_run_at_login(enabled, *program);
}

struct InstanceLock {
    std::unique_ptr<windows::InstanceObjects> objects;
};

void InstanceLockDeleter::operator()(InstanceLock* lock) const { delete lock; }

Result<InstanceLockPtr> lock_single_instance() {
    auto objects = TRY(windows::InstanceObjects::take());
    if (!objects) return InstanceLockPtr();
    return InstanceLockPtr(new InstanceLock{std::move(objects)});
}

bool ask_running_instance_to_show() { return windows::signal_running_instance(); }

bool take_show_requests(InstanceLock& lock) { return lock.objects->take_show_request(); }

// Nothing to find at start: no helper programs, and Windows counts double clicks itself.
void prepare_environment() {}

// One picture of the whole desktop, every monitor in it.
std::size_t screenshot_file_count() { return 1; }

// Pictures\Screenshots, where Windows' own Win+PrtScn puts them.
std::string screenshot_folder(const std::string& home) {
    if (const auto folder = windows::screenshots_folder()) return folder->string();
    return (std::filesystem::path(home) / "Pictures" / "Screenshots").string();
}

}  // namespace tovarek::platform
