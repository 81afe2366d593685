/*
 * Checks the planning functions of the Windows input layer, which turn pointer moves, buttons,
 * wheel turns, keys and text into INPUT records without sending them. The pointer tests turn the
 * normalised absolute coordinates back into pixels with Windows' own formula to show each pixel is
 * reached. MoveOrigin is fed a recorded sequence of cursor reports. Keyboard batches are reduced
 * by keys_of to virtual key, down or up, and extended flag, and all_keys joins the steps of a
 * KeyActionPlan, so expected sequences can be written as plain lists.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/windows/input_plan.h"

namespace tovarek::windows {
namespace {

// Windows' own way back from the normalised value to a pixel.
LONG pixel_of(LONG normalised, LONG origin, LONG size) {
    // Multiplies by the size and shifts right by 16, that is, divides by 65536 and truncates. For
    // example, 32768 on a width of 1024 gives 32768 × 1024 >> 16 = 512. The product is widened to
    // long long before the multiplication.
    return origin + static_cast<LONG>((static_cast<long long>(normalised) * size) >> 16);
}

TEST(WindowsInputPlan, AbsoluteMovesLandOnExactlyTheTargetPixel) {
    // The cases include a desktop whose origin is negative and a tiny 7×3 one, where any rounding
    // slip shows at once.
    const VirtualDesktop desktops[] = {{0, 0, 1024, 768}, {0, 0, 1920, 1080}, {-1920, -200, 4480, 1640}, {0, 0, 7, 3}};
    for (const auto& desktop : desktops) {
        for (LONG x = desktop.left; x < desktop.left + desktop.width; ++x) {
            // y cycles through the rows as x advances, so both axes are covered without testing
            // the full grid.
            const LONG y = desktop.top + (x - desktop.left) % desktop.height;
            const INPUT input = pointer_move_to({x, y}, desktop);
            ASSERT_EQ(input.type, static_cast<DWORD>(INPUT_MOUSE));
            EXPECT_EQ(input.mi.dwFlags, static_cast<DWORD>(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK));
            // Every pixel of every width must come back exactly, so pointer_move_to has to pick
            // values that survive the truncating shift.
            ASSERT_EQ(pixel_of(input.mi.dx, desktop.left, desktop.width), x) << desktop.width;
            ASSERT_EQ(pixel_of(input.mi.dy, desktop.top, desktop.height), y) << desktop.height;
        }
    }
}

TEST(WindowsInputPlan, MovesAddTheDeltaAndStayOnTheDesktop) {
    const VirtualDesktop desktop{-100, 0, 300, 200};
    // The desktop spans x −100..199 and y 0..199. From (10,10), a move of +7/−3 gives (17,7) and
    // −1000/+1000 clamps to (−100,199). The extreme int32 deltas must clamp to the right edge,
    // 199.
    EXPECT_EQ(moved_point({10, 10}, 7, -3, desktop).x, 17);
    EXPECT_EQ(moved_point({10, 10}, 7, -3, desktop).y, 7);
    EXPECT_EQ(moved_point({10, 10}, -1000, 1000, desktop).x, -100);
    EXPECT_EQ(moved_point({10, 10}, -1000, 1000, desktop).y, 199);
    EXPECT_EQ(moved_point({10, 10}, 2147483647, -2147483647, desktop).x, 199);
}

TEST(WindowsInputPlan, AMoveStartsFromOurLatestTargetWhileWindowsStillReportsAnEarlierOne) {
    struct Step {
        POINT reported;  // what GetCursorPos says
        POINT expected;  // where the move starts
        POINT target;    // where it goes
    };
    // The numbers of a run under Wine that lost a move: the X server's late echoes of 412 and 429.
    const Step steps[] = {
        {{400, 300}, {400, 300}, {412, 300}},  // nothing of ours yet: where Windows says
        {{412, 300}, {412, 300}, {429, 300}},  // our latest target, applied
        {{412, 300}, {429, 300}, {448, 300}},  // an earlier target of ours: stale, the latest counts
        {{429, 300}, {448, 300}, {467, 300}},
        {{467, 300}, {467, 300}, {473, 300}},
        {{100, 50}, {100, 50}, {110, 50}},     // the user's own mouse: taken as it is
        {{467, 300}, {467, 300}, {470, 300}},  // and our targets from before it no longer count
    };
    MoveOrigin origin;
    for (const auto& step : steps) {
        // Traced through the steps: a report equal to an earlier target of ours, such as 412 after
        // 429 was set, starts from the latest target instead. A report that matches no target,
        // such as (100,50), is taken as it is. Afterwards, the old 467 is no longer treated as
        // ours.
        const POINT from = origin.start(step.reported);
        EXPECT_EQ(from.x, step.expected.x) << step.reported.x;
        EXPECT_EQ(from.y, step.expected.y) << step.reported.x;
        origin.moved_to(step.target);
    }
}

TEST(WindowsInputPlan, ButtonsPressAndRelease) {
    EXPECT_EQ(button_input(MouseButton::left, true).mi.dwFlags, static_cast<DWORD>(MOUSEEVENTF_LEFTDOWN));
    EXPECT_EQ(button_input(MouseButton::left, false).mi.dwFlags, static_cast<DWORD>(MOUSEEVENTF_LEFTUP));
    EXPECT_EQ(button_input(MouseButton::right, true).mi.dwFlags, static_cast<DWORD>(MOUSEEVENTF_RIGHTDOWN));
    EXPECT_EQ(button_input(MouseButton::middle, false).mi.dwFlags, static_cast<DWORD>(MOUSEEVENTF_MIDDLEUP));
}

TEST(WindowsInputPlan, WheelSignsFollowTheSeam) {
    // A positive vertical n scrolls down: Windows' wheel turned towards the user is negative.
    const INPUT down = wheel_input(true, 2);
    EXPECT_EQ(down.mi.dwFlags, static_cast<DWORD>(MOUSEEVENTF_WHEEL));
    // Each line is WHEEL_DELTA (120) units, so 2 lines down give −240.
    EXPECT_EQ(static_cast<LONG>(down.mi.mouseData), -2 * WHEEL_DELTA);
    EXPECT_EQ(static_cast<LONG>(wheel_input(true, -1).mi.mouseData), WHEEL_DELTA);
    // A positive horizontal n scrolls right, which is positive on Windows.
    const INPUT right = wheel_input(false, 3);
    EXPECT_EQ(right.mi.dwFlags, static_cast<DWORD>(MOUSEEVENTF_HWHEEL));
    EXPECT_EQ(static_cast<LONG>(right.mi.mouseData), 3 * WHEEL_DELTA);
    // A huge negative n is limited to max_wheel_lines before scaling, and the sign flips because
    // scrolling up is positive on Windows.
    EXPECT_EQ(static_cast<LONG>(wheel_input(true, -2000000000).mi.mouseData), max_wheel_lines * WHEEL_DELTA);
}

// Holds the parts of a keyboard INPUT that the tests compare. The defaulted == lets EXPECT_EQ
// compare whole vectors.
struct Key {
    WORD vk;
    bool down;
    bool extended;
    bool operator==(const Key&) const = default;
};

std::vector<Key> keys_of(const std::vector<INPUT>& inputs) {
    std::vector<Key> keys;
    for (const INPUT& input : inputs) {
        // A record that is not a keyboard event fails the test but is still converted, so the
        // mismatch shows in the comparison.
        EXPECT_EQ(input.type, static_cast<DWORD>(INPUT_KEYBOARD));
        keys.push_back({input.ki.wVk, (input.ki.dwFlags & KEYEVENTF_KEYUP) == 0,
                        (input.ki.dwFlags & KEYEVENTF_EXTENDEDKEY) != 0});
    }
    return keys;
}

TEST(WindowsInputPlan, ModifiersGoDownInOrderAndUpInReverse) {
    // The left arrow carries the extended flag while Control and Shift do not. The modifiers are
    // released in the reverse of their press order.
    EXPECT_EQ(keys_of(key_press_inputs({VK_CONTROL, VK_SHIFT}, VK_LEFT)),
              (std::vector<Key>{{VK_CONTROL, true, false},
                                {VK_SHIFT, true, false},
                                {VK_LEFT, true, true},
                                {VK_LEFT, false, true},
                                {VK_SHIFT, false, false},
                                {VK_CONTROL, false, false}}));
    // Releasing Alt and Control sends Control up first, the reverse of the order given.
    EXPECT_EQ(keys_of(modifier_release_inputs({VK_MENU, VK_CONTROL})),
              (std::vector<Key>{{VK_CONTROL, false, false}, {VK_MENU, false, false}}));
    EXPECT_EQ(keys_of(key_press_inputs({}, VK_BACK)), (std::vector<Key>{{VK_BACK, true, false}, {VK_BACK, false, false}}));
}

TEST(WindowsInputPlan, ModifiersHeldAroundClicksAreTheLeftKeysPressedInOrderAndLetGoNewestFirst) {
    // super becomes the left Windows key, command and control share a single left Control, option
    // becomes the left Alt, and fn gives no key.
    EXPECT_EQ(held_modifier_keys_for({Modifier::super, Modifier::command, Modifier::fn, Modifier::control, Modifier::option,
                                      Modifier::shift}),
              (std::vector<VirtualKey>{VK_LWIN, VK_LCONTROL, VK_LMENU, VK_LSHIFT}));
    struct Case {
        std::vector<VirtualKey> held, wanted;
        std::vector<Key> sent;
    };
    const std::vector<Case> cases{
        {{}, {VK_LCONTROL, VK_LSHIFT}, {{VK_LCONTROL, true, false}, {VK_LSHIFT, true, false}}},
        {{VK_LCONTROL, VK_LSHIFT}, {}, {{VK_LSHIFT, false, false}, {VK_LCONTROL, false, false}}},
        // Control stays down untouched; Shift goes, the Windows key (an extended key) comes.
        {{VK_LCONTROL, VK_LSHIFT}, {VK_LCONTROL, VK_LWIN}, {{VK_LSHIFT, false, false}, {VK_LWIN, true, true}}},
        {{VK_LMENU}, {VK_LMENU}, {}},
    };
    // Only the difference between held and wanted is sent. Keys no longer wanted go up newest
    // first, new keys go down, and keys in both lists are left alone.
    for (const Case& c : cases) EXPECT_EQ(keys_of(hold_change_inputs(c.held, c.wanted)), c.sent);
}

TEST(WindowsInputPlan, CharactersAreUnicodeKeyEventsAndAPairStaysInOneBatch) {
    // U+1F44D is the surrogate pair D83D DC4D. Each unit gets a down and an up event with a zero
    // virtual key, and all four events stay in one batch.
    const auto inputs = typing_inputs(TypedCharacter{{0xD83D, 0xDC4D}});
    ASSERT_EQ(inputs.size(), 4u);
    const WORD units[] = {0xD83D, 0xD83D, 0xDC4D, 0xDC4D};
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(inputs[i].ki.wVk, 0);
        EXPECT_EQ(inputs[i].ki.wScan, units[i]);
        EXPECT_EQ(inputs[i].ki.dwFlags, static_cast<DWORD>(KEYEVENTF_UNICODE | (i % 2 ? KEYEVENTF_KEYUP : 0)));
    }
    EXPECT_EQ(keys_of(typing_inputs(TypedKey{VK_RETURN})),
              (std::vector<Key>{{VK_RETURN, true, false}, {VK_RETURN, false, false}}));
}

std::vector<Key> all_keys(const KeyActionPlan& plan) {
    std::vector<Key> keys;
    for (const auto& step : plan.steps) {
        const auto step_keys = keys_of(step);
        keys.insert(keys.end(), step_keys.begin(), step_keys.end());
    }
    return keys;
}

TEST(WindowsInputPlan, TextWithoutModifiersIsUnicodeAndLineBreaksAreReturn) {
    // A null layout works here because, without modifiers, no character has to be looked up as a
    // key.
    const auto plan = plan_text("a\n👍", {}, nullptr);
    ASSERT_TRUE(plan) << plan.error().message;
    EXPECT_TRUE(plan->modifiers.empty());
    ASSERT_EQ(plan->steps.size(), 3u);
    EXPECT_EQ(plan->steps[0].size(), 2u);
    // 'a' is a single unicode down-and-up pair, and the emoji takes four events.
    EXPECT_EQ(plan->steps[0][0].ki.wScan, u'a');
    EXPECT_EQ(keys_of(plan->steps[1]), (std::vector<Key>{{VK_RETURN, true, false}, {VK_RETURN, false, false}}));
    EXPECT_EQ(plan->steps[2].size(), 4u);
}

TEST(WindowsInputPlan, TextWithModifiersIsShortcutsWithShiftWhereTheCharacterNeedsIt) {
    // In this layout, / and ? share VK_OEM_2 and only ? needs Shift. Every other unit has no key.
    const FindLayoutKey layout = [](char16_t unit) -> std::optional<LayoutKey> {
        if (unit == u'/') return LayoutKey{VK_OEM_2, false};
        if (unit == u'?') return LayoutKey{VK_OEM_2, true};
        return std::nullopt;
    };
    const auto copy = plan_text("c", {Modifier::command}, layout);
    ASSERT_TRUE(copy);
    // Command becomes Control in the plan's modifiers, while the steps hold only the letter key.
    // The layout knows no 'c', so the key comes from the layout-independent table.
    EXPECT_EQ(copy->modifiers, (std::vector<VirtualKey>{VK_CONTROL}));
    EXPECT_EQ(all_keys(*copy), (std::vector<Key>{{'C', true, false}, {'C', false, false}}));

    const auto help = plan_text("?", {Modifier::control}, layout);
    ASSERT_TRUE(help);
    // ? needs Shift in this layout, so Shift goes down and up around the key inside the step,
    // while Control stays in the modifiers.
    EXPECT_EQ(all_keys(*help), (std::vector<Key>{{VK_SHIFT, true, false},
                                                 {VK_OEM_2, true, false},
                                                 {VK_OEM_2, false, false},
                                                 {VK_SHIFT, false, false}}));
    // Shift already held by the action: not pressed again.
    const auto shifted = plan_text("V", {Modifier::command, Modifier::shift}, layout);
    ASSERT_TRUE(shifted);
    EXPECT_EQ(all_keys(*shifted), (std::vector<Key>{{'V', true, false}, {'V', false, false}}));
}

TEST(WindowsInputPlan, AShortcutNoKeyTypesFailsBeforeAnythingIsSent) {
    const auto plan = plan_text("a€", {Modifier::command}, [](char16_t) { return std::optional<LayoutKey>(); });
    // The whole plan fails on the euro sign even though 'a' comes first, so nothing is produced
    // for a shortcut that can only be partly typed.
    ASSERT_FALSE(plan);
    EXPECT_EQ(plan.error().message, "no key of this keyboard types U+20AC for a shortcut");
    // A surrogate pair cannot be a shortcut key even with no layout. The message names the
    // combined code point, not the two units.
    const auto pair = plan_text("👍", {Modifier::control}, nullptr);
    ASSERT_FALSE(pair);
    EXPECT_EQ(pair.error().message, "no key of this keyboard types U+1F44D for a shortcut");
}

}  // namespace
}  // namespace tovarek::windows
