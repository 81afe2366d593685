/*
 * Tests how system actions become input: screenshot file naming and reservation, the home folder
 * lookup, how the mute toggle reads the volume query's answer, and, through an InputWorker with a
 * device from the platform seam, which media keys, key codes or commands each action produces. The
 * SystemActions fixture records commands instead of running them, clears the platform's recorded
 * calls around each test, and points HOME at its own folder so screenshots land there. perform
 * builds a fresh worker for each call, so the shared notices object is what carries state from one
 * call to the next.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "fake/fake_platform.h"
#include "input/screenshot.h"
#include "input/system_actions.h"
#include "input/worker.h"
#include "unit/recording_commands.h"

namespace tovarek {
namespace {

using namespace std::chrono_literals;
// The mute toggle runs this query through osascript before each set command.
const std::string mute_query = "output muted of (get volume settings)";

TEST(Screenshot, NamesThatAPersonCanReadAndThatNeverRepeat) {
    std::tm at{};
    // tm_year counts years since 1900 and tm_mon counts from 0, so 11 is the twelfth month.
    at.tm_year = 2026 - 1900;
    at.tm_mon = 11;
    at.tm_mday = 17;
    at.tm_hour = 10;
    at.tm_min = 31;
    at.tm_sec = 5;
    EXPECT_EQ(screenshot_name(at, 1), "Screenshot 2026-12-17 10-31-05.png");
    // The second file of the same second gets (2) before the extension; the first carries no
    // number.
    EXPECT_EQ(screenshot_name(at, 2), "Screenshot 2026-12-17 10-31-05 (2).png");

    // The folder is made when missing; each file of the same second gets the next free name,
    // and a file the user already has is left alone.
    const auto folder = std::filesystem::path(::testing::TempDir()) / "screenshot-names" / "Pictures";
    // Starts with the folder missing, so the first reservation must create it.
    std::filesystem::remove_all(folder.parent_path());
    const auto first = reserve_screenshot_file(folder, at);
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_EQ(*first, folder / "Screenshot 2026-12-17 10-31-05.png");
    // The user's file takes the (2) name, so the next reservation must skip to (3) and leave that
    // file as it is.
    std::ofstream(folder / "Screenshot 2026-12-17 10-31-05 (2).png") << "the user's own";
    const auto third = reserve_screenshot_file(folder, at);
    ASSERT_TRUE(third);
    // Reaching (3) shows the first call claimed its name on disk; otherwise the plain name would
    // come back again.
    EXPECT_EQ(*third, folder / "Screenshot 2026-12-17 10-31-05 (3).png");
    std::ifstream kept(folder / "Screenshot 2026-12-17 10-31-05 (2).png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the user's own");
    std::filesystem::remove_all(folder.parent_path());
}

TEST(Screenshot, HomeIsNeverARelativePath) {
    EXPECT_EQ(home_directory("/home/ana"), "/home/ana");
    // Unset, relative or not UTF-8: the user database's home, absolute.
    for (const char* home : {static_cast<const char*>(nullptr), "", ".", "relative/home", "/home/bad\xFF"}) {
        const auto found = home_directory(home);
        ASSERT_TRUE(found) << (home ? home : "(unset)");
        EXPECT_TRUE(found->starts_with("/")) << *found;
    }

    using Clock = std::chrono::system_clock;
    // The fraction of a second is dropped, so 999 ms past the second still counts as that second;
    // a time before the epoch gives 0.
    EXPECT_EQ(seconds_since_epoch(Clock::time_point{1700000000s + 999ms}), 1700000000u);
    EXPECT_EQ(seconds_since_epoch(Clock::time_point{} - 5s), 0u);
}

TEST(MuteToggle, UnmutesOnlyWhenTheQuerySaysMuted) {
    struct Case {
        std::optional<std::string> answer;
        MuteState target;
    };
    // Only a single word true, in any letter case and with surrounding whitespace, including
    // non-ASCII spaces, means muted now and so leads to unmute; anything else, a failed query
    // included, leads to mute.
    const Case cases[] = {
        {"true\n", MuteState::unmuted},
        {"TRUE\n", MuteState::unmuted},
        {"TrUe", MuteState::unmuted},
        {" \t\xC2\xA0true\xE3\x80\x80\r\n", MuteState::unmuted},  // no-break and ideographic spaces
        {"false\n", MuteState::muted},
        {"", MuteState::muted},
        {std::nullopt, MuteState::muted},
        {"true true", MuteState::muted},
        {"missing value", MuteState::muted},
        {"tru\xC3\xA9", MuteState::muted},
    };
    for (const auto& c : cases) {
        // A missing answer becomes a failed Result carrying an error.
        const Result<std::string> answer = c.answer ? Result<std::string>(*c.answer) : Error{"osascript failed"};
        EXPECT_EQ(mute_toggle_target(answer), c.target) << c.answer.value_or("(failed)");
    }
    EXPECT_EQ(set_mute_script(MuteState::muted), "set volume with output muted");
    EXPECT_EQ(set_mute_script(MuteState::unmuted), "set volume without output muted");
}

class SystemActions : public testing::RecordingCommands {
protected:
    void SetUp() override {
        RecordingCommands::SetUp();
        // Clears the platform's recorded keys, events and failure settings so each test starts
        // without earlier calls.
        platform::fake::reset();
        // Screenshots land in the test's folder, never in the user's own.
        if (const char* home = std::getenv("HOME")) saved_home_ = home;
        ::setenv("HOME", dir_.c_str(), 1);
    }
    void TearDown() override {
        // Puts back the HOME that SetUp saved, or unsets it if there was none.
        if (saved_home_) ::setenv("HOME", saved_home_->c_str(), 1);
        else ::unsetenv("HOME");
        platform::fake::reset();
        ::unsetenv("TOVAREK_FAKE_NOISE");
        RecordingCommands::TearDown();
    }

    // With an input device, as the connection's worker has one.
    void perform(SystemAction action) {
        InputWorker worker;
        // Every worker gets the fixture's notices_, so a notice raised in one perform is still
        // seen in the next.
        worker.notices = notices_;
        worker.device = platform::open_input_route()->open_device();
        // ASSERT in a void helper returns only from perform; the calling test goes on.
        ASSERT_TRUE(worker.device);
        worker.handle(ClientMessage{ClientMessage::SystemAction{action}});
    }

    // The key actions posted on the seam, in order.
    static std::vector<KeyAction> posted_keys() {
        std::vector<KeyAction> keys;
        for (const auto& call : platform::fake::key_calls()) keys.push_back(call.action);
        return keys;
    }

    static std::vector<platform::MediaKey> posted_media_keys() {
        std::vector<platform::MediaKey> keys;
        for (const auto& event : platform::fake::events()) {
            // Only media key events are kept; other recorded events are skipped.
            if (event.kind == platform::fake::Event::Kind::media_key) keys.push_back(event.key);
        }
        return keys;
    }

    std::shared_ptr<Notices> notices_ = std::make_shared<Notices>();
    std::optional<std::string> saved_home_;
};

// Volume, brightness and media go through the keyboard's own key events where the system can
// post them (macOS), and fall back to their key codes where it cannot (X11 and Wayland, which
// type the X media keysyms). Mute keeps its script on both. No key starts a process.
TEST_F(SystemActions, MediaKeysArePostedWhereTheSystemCanAndKeyCodesWhereItCannot) {
    using Key = platform::MediaKey;
    struct Case {
        SystemAction action;
        std::optional<Key> key;
        std::optional<MacKeyCode> code;
    };
    const Case cases[] = {
        {SystemAction::volume_up, Key::sound_up, MacKeyCode::volume_up},
        {SystemAction::volume_down, Key::sound_down, MacKeyCode::volume_down},
        {SystemAction::brightness_up, Key::brightness_up, MacKeyCode::brightness_up},
        {SystemAction::brightness_down, Key::brightness_down, MacKeyCode::brightness_down},
        {SystemAction::media_play_pause, Key::play, MacKeyCode::media_play_pause},
        {SystemAction::media_next, Key::next, MacKeyCode::media_next},
        {SystemAction::media_previous, Key::previous, MacKeyCode::media_previous},
        {SystemAction::volume_mute, std::nullopt, std::nullopt},
        {SystemAction::mission_control, std::nullopt, std::nullopt},
        {SystemAction::screenshot, std::nullopt, std::nullopt},
    };
    std::vector<Key> keys;
    for (const auto& c : cases) {
        // Only the volume, brightness and media actions name a media key; mute, mission control
        // and screenshot get none and are not performed in this pass.
        EXPECT_EQ(media_key_for(c.action), c.key);
        if (c.key) {
            perform(c.action);
            keys.push_back(*c.key);
        }
    }
    // With media keys posted, no key codes are typed and no command runs.
    EXPECT_EQ(posted_media_keys(), keys);
    EXPECT_EQ(posted_keys(), std::vector<KeyAction>{});
    EXPECT_EQ(runs(), Runs{});

    // Media key posting now reports it cannot, so the same actions type their key codes with no
    // modifiers instead.
    platform::fake::set_media_keys_posted(false);
    std::vector<KeyAction> codes;
    for (const auto& c : cases) {
        if (!c.key) continue;
        perform(c.action);
        codes.push_back({*c.code, {}});
    }
    EXPECT_EQ(posted_keys(), codes);
    // The media keys from the first pass are still the only ones recorded, so the second pass
    // posted none.
    EXPECT_EQ(posted_media_keys(), keys);
    EXPECT_EQ(runs(), Runs{});

    platform::fake::set_media_keys_posted(true);
    // The query answers false, so the toggle runs the query and then the set command that mutes.
    output("false\n");
    perform(SystemAction::volume_mute);
    EXPECT_EQ(runs(), (Runs{osascript(mute_query), osascript("set volume with output muted")}));
}

TEST_F(SystemActions, EachPostsItsFixedKeys) {
    using M = Modifier;
    struct Case {
        SystemAction action;
        KeyAction keys;
    };
    const Case cases[] = {
        {SystemAction::mission_control, {MacKeyCode::up, {M::control}}},
        {SystemAction::spotlight, {MacKeyCode::space, {M::command}}},
        {SystemAction::dictation, {MacKeyCode::fn, {M::fn}}},
        {SystemAction::do_not_disturb, {"d", {M::command, M::option, M::control}}},
        {SystemAction::app_switch_next, {MacKeyCode::tab, {M::command}}},
        {SystemAction::app_switch_previous, {MacKeyCode::tab, {M::command, M::shift}}},
        {SystemAction::volume_up, {MacKeyCode::volume_up, {}}},
        {SystemAction::volume_down, {MacKeyCode::volume_down, {}}},
        {SystemAction::brightness_up, {MacKeyCode::brightness_up, {}}},
        {SystemAction::brightness_down, {MacKeyCode::brightness_down, {}}},
        {SystemAction::media_play_pause, {MacKeyCode::media_play_pause, {}}},
        {SystemAction::media_next, {MacKeyCode::media_next, {}}},
        {SystemAction::media_previous, {MacKeyCode::media_previous, {}}},
    };
    // Media key posting off, so volume, brightness and media show their key codes among the posted
    // keys.
    platform::fake::set_media_keys_posted(false);
    std::vector<KeyAction> expected;
    for (const auto& c : cases) {
        perform(c.action);
        expected.push_back(c.keys);
        // system_action_keys must give the same keys that perform posted.
        EXPECT_EQ(system_action_keys(c.action), c.keys);
    }
    EXPECT_EQ(posted_keys(), expected);
    EXPECT_EQ(runs(), Runs{});
}

TEST_F(SystemActions, FailuresAreDropped) {
    platform::fake::set_media_keys_posted(false);
    // Every key post now fails: both actions are still attempted once each, and the failure goes
    // no further.
    platform::fake::set_key_failure("the keys were not sent");
    perform(SystemAction::volume_up);
    perform(SystemAction::spotlight);
    EXPECT_EQ(posted_keys().size(), 2u);
    // With commands hidden, neither mute nor the screenshot leaves a recorded run.
    hide_commands();
    perform(SystemAction::volume_mute);
    perform(SystemAction::screenshot);
    EXPECT_EQ(runs(), Runs{});
}

TEST_F(SystemActions, MuteTogglesFromTheQueriedState) {
    struct Case {
        std::string output;
        int status;
        std::string set;
    };
    const Case cases[] = {
        {"TRUE\n", 0, "set volume without output muted"},
        {"false\n", 0, "set volume with output muted"},
        {"", 0, "set volume with output muted"},
        {"true\n", 1, "set volume with output muted"},  // a failed query mutes
    };
    Runs expected;
    for (const auto& c : cases) {
        output(c.output);
        // The recorded query returns this output and exit status; a non-zero status makes the
        // query count as failed, whatever it printed.
        status(c.status);
        perform(SystemAction::volume_mute);
        expected.push_back(osascript(mute_query));
        expected.push_back(osascript(c.set));
    }
    EXPECT_EQ(runs(), expected);
}

TEST_F(SystemActions, ScreenshotsGoToThePicturesFolderUnderNamesThatNeverRepeat) {
    perform(SystemAction::screenshot);
    perform(SystemAction::screenshot);
    const auto recorded = runs();
    ASSERT_EQ(recorded.size(), 2u);
    // The command is screencapture -x followed by the path, three words in all.
    ASSERT_EQ(recorded[0].size(), 3u);
    EXPECT_EQ(recorded[0][0], "screencapture");
    EXPECT_EQ(recorded[0][1], "-x");
    // The screenshot path lies under the test's HOME, in Pictures, and begins with Screenshot and
    // a space.
    const std::string folder = dir_.string() + "/Pictures/Screenshot ";
    for (const auto& run : recorded) EXPECT_EQ(run[2].rfind(folder, 0), 0u) << run[2];
    // Two captures in quick succession must still get different file names.
    EXPECT_NE(recorded[0][2], recorded[1][2]);
}

TEST_F(SystemActions, AFailedCaptureLeavesNoEmptyFile) {
    // The capture fails, so the file reserved for it must be removed; its path is the third word
    // of the one recorded run.
    fail_screencapture();
    perform(SystemAction::screenshot);
    ASSERT_EQ(runs().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(runs()[0][2]));
}

TEST_F(SystemActions, MuteWithoutASoundServerSaysSoOnceAndClearsWhenItWorks) {
    // Every command fails, the query included, so the mute never succeeds.
    status(1);
    perform(SystemAction::volume_mute);
    perform(SystemAction::volume_mute);
    const auto shown = notices_->current();
    // Two failures in a row leave one notice, not two.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, NoticeKind::sound_server_missing);
    EXPECT_NE(shown[0].text.find("sound server"), std::string::npos);
    // Once the commands succeed, the mute works again and the notice is cleared.
    status(0);
    perform(SystemAction::volume_mute);
    EXPECT_TRUE(notices_->current().empty());
}

}  // namespace
}  // namespace tovarek

namespace tovarek {
namespace {

// macOS refuses the mute script the Automation permission: the window is told, with the words
// that lead to the setting, and a mute that works again takes the notice away.
TEST_F(SystemActions, MuteRefusedForAutomationIsShownUntilItWorks) {
    ::setenv("TOVAREK_FAKE_NOISE", "0:30: execution error: Not authorized to send Apple events to System Events. (-1743)", 1);
    // TOVAREK_FAKE_NOISE supplies the command's error text; with status 1 the run fails, and this
    // text makes it the automation notice.
    status(1);
    perform(SystemAction::volume_mute);
    ASSERT_EQ(notices_->current().size(), 1u);
    EXPECT_EQ(notices_->current()[0].kind, NoticeKind::automation_refused);
    // The notice shows automation_refused_text itself, not the raw error output.
    EXPECT_EQ(notices_->current()[0].text, automation_refused_text);

    // Another failure is not this one, and leaves the notice as it is.
    ::setenv("TOVAREK_FAKE_NOISE", "0:12: execution error: something else (-2753)", 1);
    // The other error text still fails the mute, but it does not remove the automation notice
    // already shown.
    perform(SystemAction::volume_mute);
    const auto shown = notices_->current();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                            [](const Notice& n) { return n.kind == NoticeKind::automation_refused; }));

    ::unsetenv("TOVAREK_FAKE_NOISE");
    status(0);
    // A successful mute clears every notice, the automation one included.
    perform(SystemAction::volume_mute);
    EXPECT_TRUE(notices_->current().empty());
}

}  // namespace
}  // namespace tovarek
