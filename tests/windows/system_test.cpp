/*
 * Tests the Windows helpers beneath the seam: per-user named objects for the single instance, the
 * Run key and its StartupApproved override, and a private data folder whose access list admits
 * only this user. It also covers the named folders, adapter listing without the loopback, and
 * brightness stepping. Several tests read the registry or the security descriptor directly to see
 * what a helper wrote. Tests whose checks depend on real Windows behaviour consult under_wine and
 * skip or run accordingly.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <fstream>

#include "presence/windows/adapters.h"
#include "platform/windows/brightness.h"
#include "platform/windows/folders.h"
#include "platform/windows/run_key.h"
#include "core/windows/this_user.h"
#include "platform/windows/user_objects.h"

namespace tovarek::windows {
namespace {

// Wine's ntdll exports wine_get_version and Windows' ntdll does not, so a found export means the
// tests run under Wine.
bool under_wine() { return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

TEST(WindowsInstance, OneAgentPerUserAndALaterStartAsksForTheWindow) {
    EXPECT_FALSE(signal_running_instance());  // nobody to ask yet
    auto first = InstanceObjects::take();
    ASSERT_TRUE(first) << first.error().message;
    ASSERT_NE(*first, nullptr);
    auto second = InstanceObjects::take();
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, nullptr);

    // No signal has been sent yet, so no request is pending.
    EXPECT_FALSE((*first)->take_show_request());
    EXPECT_TRUE(signal_running_instance());
    EXPECT_TRUE((*first)->take_show_request());
    EXPECT_FALSE((*first)->take_show_request());  // taken once

    // Destroying the first holder frees the objects, so the next take succeeds again.
    first->reset();
    auto again = InstanceObjects::take();
    ASSERT_TRUE(again);
    EXPECT_NE(*again, nullptr);
}

TEST(WindowsInstance, NamesArePerUserInTheSessionNamespace) {
    const auto name = user_object_name(L"Instance");
    ASSERT_TRUE(name);
    const auto sid = this_user_sid();
    ASSERT_TRUE(sid);
    EXPECT_EQ(*name, L"Local\\Tovarek.Instance." + *sid);
    EXPECT_EQ(sid->rfind(L"S-1-", 0), 0u);
}

// Reads the Run value straight from HKCU, giving nullopt when it is missing or is not REG_SZ; size
// is in bytes, 2048 for 1024 wide chars.
std::optional<std::wstring> run_value() {
    wchar_t data[1024];
    DWORD size = sizeof data;
    if (::RegGetValueW(HKEY_CURRENT_USER, run_key_path, run_value_name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(data);
}

TEST(WindowsRunKey, OnWritesTheQuotedProgramAndOffRemovesIt) {
    // A non-ASCII letter in the path checks that the wide string reaches the registry unchanged.
    const std::wstring program = L"C:\\Users\\Zoë\\AppData\\Local\\Programs\\Tovarek\\tovarek.exe";
    ASSERT_TRUE(set_run_at_login(true, program));
    EXPECT_TRUE(run_at_login_enabled());
    EXPECT_EQ(run_value(), L"\"" + program + L"\"");
    ASSERT_TRUE(set_run_at_login(false, program));
    EXPECT_FALSE(run_at_login_enabled());
    EXPECT_EQ(run_value(), std::nullopt);
    // Switching off with no value present still succeeds.
    EXPECT_TRUE(set_run_at_login(false, program));  // already off
}

TEST(WindowsRunKey, TaskManagersOffCountsAndTurningOnClearsIt) {
    ASSERT_TRUE(set_run_at_login(true, L"C:\\tovarek.exe"));
    // Twelve bytes whose first byte is 3 and the rest zero; per the checks below, a first byte of
    // 3 reads as off and 2 does not.
    const BYTE off[12] = {3};
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, startup_approved_path, run_value_name, REG_BINARY, off, sizeof off),
              ERROR_SUCCESS);
    EXPECT_FALSE(run_at_login_enabled());
    // Turning on again must clear the StartupApproved override, or the status would stay off.
    ASSERT_TRUE(set_run_at_login(true, L"C:\\tovarek.exe"));
    EXPECT_TRUE(run_at_login_enabled());
    EXPECT_TRUE(startup_approved_says_off({3, 0}));
    EXPECT_FALSE(startup_approved_says_off({2, 0}));
    // Empty data is not read as off.
    EXPECT_FALSE(startup_approved_says_off({}));
    ASSERT_TRUE(set_run_at_login(false, L"C:\\tovarek.exe"));
}

TEST(WindowsFolders, ThePrivateFolderLetsThisUserAloneIn) {
    const auto folder = private_data_folder();
    ASSERT_TRUE(folder) << folder.error().message;
    EXPECT_EQ(folder->filename(), L"Tovarek");
    EXPECT_TRUE(std::filesystem::is_directory(*folder));
    EXPECT_TRUE(private_data_folder());  // a second call finds it as it is
    // Wine keeps no access lists on files (it answers from the Unix permissions): the read-back
    // means something on Windows only.
    if (under_wine()) GTEST_SKIP() << "Wine keeps no access lists on files";
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(::GetNamedSecurityInfoW(folder->wstring().c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                      nullptr, &dacl, nullptr, &descriptor),
              ERROR_SUCCESS);
    ASSERT_NE(dacl, nullptr);
    // Exactly one entry in the access list, and the following lines check that its SID is this
    // user's.
    EXPECT_EQ(dacl->AceCount, 1);
    ACCESS_ALLOWED_ACE* ace = nullptr;
    ASSERT_TRUE(::GetAce(dacl, 0, reinterpret_cast<void**>(&ace)));
    wchar_t* sid_text = nullptr;
    // An ACE's SID starts at its SidStart field.
    ASSERT_TRUE(::ConvertSidToStringSidW(&ace->SidStart, &sid_text));
    EXPECT_EQ(std::wstring(sid_text), *this_user_sid());
    ::LocalFree(sid_text);
    ::LocalFree(descriptor);
}

TEST(WindowsFolders, ScreenshotsAndFontsFoldersAreNamed) {
    const auto screenshots = screenshots_folder();
    ASSERT_TRUE(screenshots) << screenshots.error().message;
    EXPECT_EQ(screenshots->filename(), L"Screenshots");
    const auto fonts = fonts_folder();
    ASSERT_TRUE(fonts) << fonts.error().message;
    EXPECT_TRUE(std::filesystem::is_directory(*fonts));
}

TEST(WindowsAdapters, TheLoopbackIsListedAsSuchAndNeverChosen) {
    const auto adapters = system_adapters();
    for (const auto& adapter : adapters) {
        for (const auto& address : adapter.ipv4) {
            // Any 127.x.x.x address must be on an adapter flagged as loopback.
            if (address[0] == 127) {
                EXPECT_TRUE(adapter.loopback);
            }
        }
    }
    const auto chosen = choose_ipv4s(adapters);
    EXPECT_EQ(std::find(chosen.begin(), chosen.end(), "127.0.0.1"), chosen.end());
}

TEST(WindowsBrightness, OneStepIsTenPercentWithinTheRange) {
    EXPECT_EQ(stepped_brightness(50, true), 60);
    EXPECT_EQ(stepped_brightness(50, false), 40);
    // One step is 10, clamped to 0..100: 95 + 10 = 105 clamps to 100, and 4 - 10 = -6 clamps to 0.
    EXPECT_EQ(stepped_brightness(95, true), 100);
    EXPECT_EQ(stepped_brightness(4, false), 0);
    EXPECT_EQ(stepped_brightness(100, true), 100);
}

TEST(WindowsBrightness, ADisplayWithoutBrightnessSaysSo) {
    // Runs only under Wine, where no display has brightness; on Windows it would change the real
    // screen.
    if (!under_wine()) GTEST_SKIP() << "would change this display's brightness";
    const auto stepped = step_display_brightness(true);
    ASSERT_FALSE(stepped);
    EXPECT_EQ(stepped.error().kind, ErrorKind::not_found) << stepped.error().message;
}

}  // namespace
}  // namespace tovarek::windows
