/*
 * Drives the platform seam functions as the Windows build answers them. It covers the
 * single-instance lock with its show requests and start at login through the Run key. It also
 * covers the permissions Windows never withholds, the screenshot folder and the zoom shortcuts,
 * and the error for a key that has no Windows counterpart. The Run key test reads the registry
 * directly to see what the seam wrote.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/environment.h"
#include "platform/input_route.h"
#include "platform/instance_lock.h"
#include "platform/login_items.h"
#include "platform/permissions.h"
#include "platform/windows/run_key.h"

namespace tovarek::platform {
namespace {

TEST(WindowsSeam, TheInstanceLockIsTakenOnceAndASecondStartReachesTheFirst) {
    // No lock is held yet, so no running instance can answer.
    EXPECT_FALSE(ask_running_instance_to_show());
    auto lock = lock_single_instance();
    ASSERT_TRUE(lock) << lock.error().message;
    ASSERT_NE(*lock, nullptr);
    auto second = lock_single_instance();
    ASSERT_TRUE(second);
    // A success holding nullptr means another holder already has the lock; that case is not an
    // error.
    EXPECT_EQ(*second, nullptr);
    EXPECT_FALSE(take_show_requests(**lock));
    EXPECT_TRUE(ask_running_instance_to_show());
    // One request is taken exactly once: the next call on the following line finds nothing
    // pending.
    EXPECT_TRUE(take_show_requests(**lock));
    EXPECT_FALSE(take_show_requests(**lock));
}

TEST(WindowsSeam, StartAtLoginNamesThisProgramUnderTheRunKey) {
    EXPECT_EQ(start_at_login_unavailable(), std::nullopt);
    ASSERT_TRUE(set_start_at_login(true));
    EXPECT_EQ(start_at_login_status(), StartAtLoginStatus::on);
    wchar_t data[1024];
    DWORD size = sizeof data;
    ASSERT_EQ(::RegGetValueW(HKEY_CURRENT_USER, windows::run_key_path, windows::run_value_name, RRF_RT_REG_SZ, nullptr,
                             data, &size),
              ERROR_SUCCESS);
    wchar_t program[MAX_PATH];
    ASSERT_GT(::GetModuleFileNameW(nullptr, program, MAX_PATH), 0u);
    // The value is this test program's own path, wrapped in double quotes.
    EXPECT_EQ(std::wstring(data), L"\"" + std::wstring(program) + L"\"");
    ASSERT_TRUE(set_start_at_login(false));
    EXPECT_EQ(start_at_login_status(), StartAtLoginStatus::off);
}

TEST(WindowsSeam, NoPermissionToAskAndScreenshotsGoToPicturesScreenshots) {
    EXPECT_TRUE(open_input_route()->input_allowed());
    EXPECT_TRUE(screen_capture_allowed());
    EXPECT_FALSE(permission_allowed_to_other_build(Permission::input));
    EXPECT_TRUE(std::filesystem::path(screenshot_folder("C:\\Users\\nobody")).filename() == "Screenshots");
    EXPECT_EQ(zoom_shortcut(Zoom::in), (KeyAction{std::string("+"), {Modifier::control}}));
    EXPECT_EQ(zoom_shortcut(Zoom::out), (KeyAction{std::string("-"), {Modifier::control}}));
}

TEST(WindowsSeam, KeysWithoutAWindowsKeyFailAndSayWhich) {
    auto device = open_input_route()->open_device();
    ASSERT_NE(device, nullptr);
    const auto fn = device->post_key(MacKeyCode::fn, {});
    ASSERT_FALSE(fn);
    // The message names the numeric key code that has no Windows key.
    EXPECT_EQ(fn.error().message, "Windows has no key for key code 63");
    // Byte 0xFF never occurs in UTF-8, so the text is malformed and typing it must fail.
    EXPECT_FALSE(device->type_text("bad \xff", {}));
}

}  // namespace
}  // namespace tovarek::platform
