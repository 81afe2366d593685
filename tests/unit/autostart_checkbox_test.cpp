/*
 * Checks that the start-at-login setting always follows what the fake platform reports, not what
 * was asked for. read_start_at_login takes the current state from the fake, change_start_at_login
 * asks the fake for a change, and the setting then holds the resulting status and any failure
 * text, which start_at_login_view turns into a checked box. Each test resets the fake at its start
 * and end so that its switches do not carry into other tests.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fake/fake_platform.h"
#include "ui/autostart_checkbox.h"

namespace tovarek {
namespace {

TEST(StartAtLogin, ShowsWhatTheSystemReportsAfterEachChange) {
    // before is the state the fake reports at first, failure is the message the fake's change
    // returns (nullopt means it succeeds), wanted is the state asked for, shown is the box
    // afterwards and error is the text kept on the setting.
    struct Case {
        bool before;
        std::optional<std::string> failure;
        bool wanted;
        bool shown;
        std::string error;
    };
    // In the two failing cases the box stays at before, because the system did not change, and the
    // error holds the failure text word for word.
    const Case cases[] = {
        {false, std::nullopt, true, true, ""},
        {true, std::nullopt, false, false, ""},
        {false, "Could not write /cfg/autostart/tovarek.desktop: Read-only file system", true, false,
         "Could not write /cfg/autostart/tovarek.desktop: Read-only file system"},
        {true, "Could not remove /cfg/autostart/tovarek.desktop: Permission denied", false, true,
         "Could not remove /cfg/autostart/tovarek.desktop: Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " -> " + std::to_string(c.wanted) + " " + c.error);
        // The fake's state is shared by every iteration, so each case starts from a reset before
        // setting its own state and failure.
        platform::fake::reset();
        platform::fake::set_starts_at_login(c.before);
        platform::fake::set_start_at_login_failure(c.failure);
        StartAtLogin setting = read_start_at_login();
        EXPECT_EQ(start_at_login_view(setting).checked, c.before);
        change_start_at_login(setting, c.wanted);
        EXPECT_EQ(start_at_login_view(setting).checked, c.shown);
        EXPECT_EQ(setting.error, c.error);
        // Exactly one change request is made per case, even when it fails, so a failure is never
        // retried.
        EXPECT_EQ(platform::fake::start_at_login_changes(), 1);
    }
    platform::fake::reset();
}

// The first change fails and leaves the status off with an error; the second, with the failure
// cleared, turns it on and empties the error, so the error only describes the latest attempt.
TEST(StartAtLogin, ASuccessfulChangeClearsTheLastFailure) {
    platform::fake::reset();
    StartAtLogin setting = read_start_at_login();
    platform::fake::set_start_at_login_failure("Could not create /cfg/autostart: Permission denied");
    change_start_at_login(setting, true);
    EXPECT_EQ(setting.status, platform::StartAtLoginStatus::off);
    EXPECT_FALSE(setting.error.empty());
    platform::fake::set_start_at_login_failure(std::nullopt);
    change_start_at_login(setting, true);
    EXPECT_EQ(setting.status, platform::StartAtLoginStatus::on);
    EXPECT_EQ(setting.error, "");
    platform::fake::reset();
}

TEST(StartAtLogin, CarriesWhyItCannotBeTurnedOn) {
    platform::fake::reset();
    // With the fake just reset there is no reason, and once one is set the read carries it
    // unchanged.
    EXPECT_EQ(read_start_at_login().unavailable, std::nullopt);
    platform::fake::set_start_at_login_unavailable("Only an installed Tovarek can start at login");
    EXPECT_EQ(read_start_at_login().unavailable, "Only an installed Tovarek can start at login");
    platform::fake::reset();
}

}  // namespace
}  // namespace tovarek
