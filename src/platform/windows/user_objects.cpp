#include "platform/windows/user_objects.h"

#include <windows.h>
#include <sddl.h>

#include <vector>

#include "core/windows/this_user.h"

namespace tovarek::windows {
namespace {

Error system_error(const std::string& what) {
    return Error{what + " (Windows error " + std::to_string(::GetLastError()) + ")"};
}

}  // namespace

Result<std::wstring> user_object_name(const std::wstring& what) {
    const std::wstring sid = TRY(this_user_sid());
    return L"Local\\Tovarek." + what + L"." + sid;
}

Result<std::unique_ptr<InstanceObjects>> InstanceObjects::take() {
    const std::wstring mutex_name = TRY(user_object_name(L"Instance"));
    const std::wstring event_name = TRY(user_object_name(L"Show"));
    // Never owned: the object's existence is the lock, and it goes with the last handle, also when
    // the process ends without a word.
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, mutex_name.c_str());
    if (mutex == nullptr) return system_error("The single-instance lock could not be made");
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        return std::unique_ptr<InstanceObjects>();
    }
    // Auto-reset: each wait that sees it signalled takes the request.
    HANDLE event = ::CreateEventW(nullptr, FALSE, FALSE, event_name.c_str());
    return std::unique_ptr<InstanceObjects>(new InstanceObjects(mutex, event));
}

InstanceObjects::~InstanceObjects() {
    if (show_event_ != nullptr) ::CloseHandle(show_event_);
    ::CloseHandle(mutex_);
}

bool InstanceObjects::take_show_request() {
    return show_event_ != nullptr && ::WaitForSingleObject(show_event_, 0) == WAIT_OBJECT_0;
}

bool signal_running_instance() {
    const auto event_name = user_object_name(L"Show");
    if (!event_name) return false;
    HANDLE event = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, event_name->c_str());
    if (event == nullptr) return false;
    ::AllowSetForegroundWindow(ASFW_ANY);
    const bool signalled = ::SetEvent(event) != 0;
    ::CloseHandle(event);
    return signalled;
}

}  // namespace tovarek::windows
