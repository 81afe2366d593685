/*
 * Checks the table that turns each SystemAction into a Windows plan. A plan is a key chord of
 * modifier virtual keys plus one main key, a screenshot, or a brightness step. The do-not-disturb
 * plan also depends on the Windows build number passed in.
 */
#include <gtest/gtest.h>

#include "platform/windows/system_actions.h"

namespace tovarek::windows {
namespace {

using Kind = SystemActionPlan::Kind;
// These are the Win32 virtual-key codes for the left Windows key, Alt, Shift and Tab.
constexpr VirtualKey win = 0x5B, alt = 0x12, shift = 0x10, tab = 0x09;

TEST(WindowsSystemActions, EachActionDoesWhatAWindowsUserExpects) {
    struct Case {
        SystemAction action;
        SystemActionPlan plan;
    };
    // 0xAF, 0xAE and 0xAD are the volume up, down and mute virtual keys; 0xB3, 0xB0 and 0xB1 are
    // play/pause, next track and previous track.
    const Case cases[] = {
        {SystemAction::mission_control, {Kind::keys, {win}, tab}},
        {SystemAction::spotlight, {Kind::keys, {win}, 'S'}},
        {SystemAction::screenshot, {Kind::screenshot, {}, 0}},
        {SystemAction::dictation, {Kind::keys, {win}, 'H'}},
        {SystemAction::do_not_disturb, {Kind::keys, {win}, 'N'}},
        {SystemAction::app_switch_next, {Kind::keys, {alt}, tab}},
        {SystemAction::app_switch_previous, {Kind::keys, {alt, shift}, tab}},
        {SystemAction::volume_up, {Kind::keys, {}, 0xAF}},
        {SystemAction::volume_down, {Kind::keys, {}, 0xAE}},
        {SystemAction::volume_mute, {Kind::keys, {}, 0xAD}},
        {SystemAction::brightness_up, {Kind::brightness_up, {}, 0}},
        {SystemAction::brightness_down, {Kind::brightness_down, {}, 0}},
        {SystemAction::media_play_pause, {Kind::keys, {}, 0xB3}},
        {SystemAction::media_next, {Kind::keys, {}, 0xB0}},
        {SystemAction::media_previous, {Kind::keys, {}, 0xB1}},
    };
    for (const auto& c : cases) {
        // Build 22631 must give Win+N for do not disturb, the same plan as first_windows_11_build
        // in the next test.
        EXPECT_EQ(system_action_plan(c.action, 22631), c.plan) << static_cast<int>(c.action);
    }
}

TEST(WindowsSystemActions, DoNotDisturbOpensTheActionCenterOnWindows10) {
    // On build 19045 the chord is Win+A rather than Win+N.
    EXPECT_EQ(system_action_plan(SystemAction::do_not_disturb, 19045), (SystemActionPlan{Kind::keys, {win}, 'A'}));
    EXPECT_EQ(system_action_plan(SystemAction::do_not_disturb, first_windows_11_build),
              (SystemActionPlan{Kind::keys, {win}, 'N'}));
}

}  // namespace
}  // namespace tovarek::windows
