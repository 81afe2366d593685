// What the window says about a permission, and what "Start at login" shows, from the system's
// answers: the macOS logic in plain C++, run here on any system.
#include <gtest/gtest.h>

#include <string>

#include "fake/fake_platform.h"
#include "input/system_actions.h"
#include "platform/macos/login_item_logic.h"
#include "ui/autostart_checkbox.h"
#include "ui/notice.h"
#include "ui/permission_texts.h"

namespace tovarek {
namespace {

using platform::Permission;
namespace macos = platform::macos;

TEST(PermissionNotice, FromTheAnswerTheRunAndTheRememberedBuild) {
    struct Case {
        bool allowed_now;
        bool allowed_earlier;
        bool other_build;
        PermissionNotice notice;
    };
    const Case cases[] = {
        {true, false, false, PermissionNotice::none},
        {true, true, true, PermissionNotice::none},
        {false, false, false, PermissionNotice::missing},
        // Allowed earlier in this run: switched off, whatever an older build had.
        {false, true, false, PermissionNotice::switched_off},
        {false, true, true, PermissionNotice::switched_off},
        // Allowed to another build only: macOS no longer knows this one.
        {false, false, true, PermissionNotice::lost_with_update},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(permission_notice_for(c.allowed_now, c.allowed_earlier, c.other_build), c.notice)
            << c.allowed_now << c.allowed_earlier << c.other_build;
    }
}

TEST(PermissionNotice, WordsSayWhatToDo) {
    struct Case {
        Permission permission;
        PermissionNotice notice;
        std::string heading;
        std::string must_say;  // a part of the explanation that tells the user what to do
        std::string button;
    };
    const Case cases[] = {
        {Permission::input, PermissionNotice::missing, "Enable Accessibility",
         "until Tovarek is allowed in System Settings > Privacy & Security > Accessibility.",
         "Open Accessibility Settings"},
        {Permission::input, PermissionNotice::switched_off, "Accessibility was switched off",
         "Switch it on there", "Open Accessibility Settings"},
        {Permission::input, PermissionNotice::lost_with_update, "Allow this version of Tovarek again",
         "remove it with \"-\", then add it again with \"+\"", "Open Accessibility Settings"},
        {Permission::screen_capture, PermissionNotice::missing, "Enable Screen Recording",
         "Privacy & Security > Screen Recording.", "Open Screen Recording Settings"},
        {Permission::screen_capture, PermissionNotice::switched_off, "Screen Recording was switched off",
         "no longer allowed", "Open Screen Recording Settings"},
        {Permission::screen_capture, PermissionNotice::lost_with_update,
         "Allow this version of Tovarek again for Screen Recording",
         "remove it with \"-\", then add it again with \"+\"", "Open Screen Recording Settings"},
    };
    for (const Case& c : cases) {
        const PermissionNoticeTexts texts = permission_notice_texts(c.permission, c.notice);
        EXPECT_EQ(texts.heading, c.heading);
        EXPECT_NE(std::string(texts.explanation).find(c.must_say), std::string::npos) << texts.explanation;
        EXPECT_EQ(std::string(texts.button), c.button);
    }
}

// The window's watch across a run: granted, then switched off while running; and a build that
// an earlier build's permission does not cover.
TEST(PermissionWatch, NoticesFollowTheAnswersOfTheRun) {
    PermissionWatch watch;
    const PermissionWatch::Clock::time_point t0{};
    struct Step {
        Permissions answers;
        PermissionNotices notices;
    };
    const Step steps[] = {
        {{.input = false, .screen_capture = false, .input_other_build = true, .screen_capture_other_build = false},
         {PermissionNotice::lost_with_update, PermissionNotice::missing}},
        {{.input = true, .screen_capture = false}, {PermissionNotice::none, PermissionNotice::missing}},
        {{.input = false, .screen_capture = true}, {PermissionNotice::switched_off, PermissionNotice::none}},
        {{.input = true, .screen_capture = false}, {PermissionNotice::none, PermissionNotice::switched_off}},
        // Input that reaches only X11 applications has its own notice, which no permission changes.
        {{.input = false, .screen_capture = true, .x11_applications_only = true},
         {PermissionNotice::none, PermissionNotice::none}},
    };
    int second = 0;
    for (const Step& step : steps) {
        watch.asked(t0 + std::chrono::seconds(++second), step.answers);
        EXPECT_EQ(watch.notices(), step.notices) << "step " << second;
    }
}

TEST(PermissionWatch, AsksForTheInputPermissionOnceAtStartWhileItIsMissing) {
    platform::fake::reset();
    const auto route = platform::open_input_route();
    platform::fake::set_trusted(false);
    PermissionWatch watch;
    EXPECT_TRUE(ask_permissions_when_due(watch, *route));
    EXPECT_EQ(platform::fake::input_permission_requested(), 1);
    // A second later the window asks again; the system's prompt is not repeated.
    watch.asked_at = PermissionWatch::Clock::now() - std::chrono::seconds(2);
    EXPECT_TRUE(ask_permissions_when_due(watch, *route));
    EXPECT_EQ(platform::fake::input_permission_requested(), 1);
    EXPECT_EQ(watch.notices().input, PermissionNotice::missing);

    platform::fake::reset();
    PermissionWatch allowed;
    EXPECT_TRUE(ask_permissions_when_due(allowed, *route));
    EXPECT_EQ(platform::fake::input_permission_requested(), 0);

    platform::fake::reset();
    platform::fake::set_trusted(false);
    platform::fake::set_allowed_to_other_build(true);
    PermissionWatch updated;
    ask_permissions_when_due(updated, *route);
    EXPECT_EQ(updated.notices().input, PermissionNotice::lost_with_update);
    platform::fake::reset();
}

TEST(LoginItem, SystemStatusToStartAtLogin) {
    using macos::ServiceStatus;
    using platform::StartAtLoginStatus;
    EXPECT_EQ(macos::start_at_login_status_for(ServiceStatus::not_registered), StartAtLoginStatus::off);
    EXPECT_EQ(macos::start_at_login_status_for(ServiceStatus::enabled), StartAtLoginStatus::on);
    EXPECT_EQ(macos::start_at_login_status_for(ServiceStatus::requires_approval),
              StartAtLoginStatus::waiting_for_approval);
    EXPECT_EQ(macos::start_at_login_status_for(ServiceStatus::not_found), StartAtLoginStatus::off);
}

TEST(LoginItem, FailedChangesInWords) {
    struct Case {
        bool enabling;
        bool service_management;  // the error's domain is Service Management's
        long code;
        const char* description;
        bool ok;
        const char* message;
    };
    const long already = macos::error_already_registered;
    const long denied = macos::error_launch_denied_by_user;
    const long not_found = macos::error_job_not_found;
    const Case cases[] = {
        // Registering what is registered: it is on.
        {true, true, already, "Service already registered", true, ""},
        {true, true, denied, "Operation not permitted", false,
         "macOS did not let Tovarek start at login: it is switched off in System Settings > General > Login "
         "Items. Switch it on there."},
        {true, true, 7, "Service unavailable", false, "Could not add Tovarek to the login items: Service unavailable"},
        // The same numbers from another domain mean something else.
        {true, false, already, "Cannot allocate memory", false,
         "Could not add Tovarek to the login items: Cannot allocate memory"},
        {true, false, denied, "Resource deadlock avoided", false,
         "Could not add Tovarek to the login items: Resource deadlock avoided"},
        // Removing what is not there: it is off.
        {false, true, not_found, "No such process", true, ""},
        {false, false, not_found, "Device not configured", false,
         "Could not remove Tovarek from the login items: Device not configured"},
        {false, true, already, "Service already registered", false,
         "Could not remove Tovarek from the login items: Service already registered"},
        {true, true, 1, "", false, "Could not add Tovarek to the login items: unknown error"},
    };
    for (const Case& c : cases) {
        const macos::ServiceError error{c.service_management, c.code, c.description};
        const Result<void> result = macos::login_item_change_result(c.enabling, error);
        EXPECT_EQ(result.ok(), c.ok) << c.code << " " << c.description;
        if (!c.ok) {
            EXPECT_EQ(result.error().message, c.message);
        }
    }
}

TEST(LoginItem, CheckboxTextAndButton) {
    using platform::StartAtLoginStatus;
    struct Case {
        StartAtLoginStatus status;
        std::string error;
        StartAtLoginView view;
    };
    const std::string waiting(waiting_for_approval_text);
    const Case cases[] = {
        {StartAtLoginStatus::off, "", {false, "", false}},
        {StartAtLoginStatus::on, "", {true, "", false}},
        {StartAtLoginStatus::waiting_for_approval, "", {true, waiting, true}},
        {StartAtLoginStatus::off, "Could not add Tovarek to the login items: x", {false, "Could not add Tovarek to the login items: x", false}},
        // A failure is what the user needs to read first; the button stays.
        {StartAtLoginStatus::waiting_for_approval, "denied", {true, "denied", true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(start_at_login_view({c.status, c.error, std::nullopt}), c.view) << static_cast<int>(c.status) << c.error;
    }
    EXPECT_EQ(waiting, "Waiting for your approval in System Settings > General > Login Items");
}

TEST(LoginItem, WaitingForApprovalIsReadBack) {
    platform::fake::reset();
    platform::fake::set_start_at_login_status(platform::StartAtLoginStatus::waiting_for_approval);
    StartAtLogin setting = read_start_at_login();
    EXPECT_TRUE(start_at_login_view(setting).settings_button);
    change_start_at_login(setting, false);
    EXPECT_EQ(setting.status, platform::StartAtLoginStatus::off);
    platform::fake::reset();
}

TEST(Automation, RefusalIsToldFromOtherFailures) {
    struct Case {
        std::string failure;
        bool refused;
    };
    const Case cases[] = {
        {"osascript exited with status 1: 0:42: execution error: Not authorized to send Apple events to System "
         "Events. (-1743)\n",
         true},
        {"osascript exited with status 1: 0:12: execution error: The variable x is not defined. (-2753)\n", false},
        {"cannot run osascript", false},
        {"osascript exited with status 1", false},
        {"osascript exited with status 1: -17430", false},
    };
    for (const Case& c : cases) EXPECT_EQ(refused_for_automation(c.failure), c.refused) << c.failure;
}

}  // namespace
}  // namespace tovarek
