// The one Linux typing plan, which the X11 keyboard and the Wayland keyboard only send.
#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <map>
#include <optional>
#include <vector>

#include "platform/keysyms/key_tables.h"
#include "platform/keysyms/typing_plan.h"

namespace tovarek::platform {
namespace {

// A small keymap: a and b plain, A shifted on a's key, Return, and both Shift and Control keys.
const std::map<Keysym, KeyPlace> small_keymap = {
    {'a', {38, false}},
    {'A', {38, true}},
    {'b', {56, false}},
    {XKB_KEY_Return, {36, false}},
    {XKB_KEY_Shift_L, {50, false}},
    {XKB_KEY_Control_R, {105, false}},
};

std::optional<KeyPlace> find_small(Keysym keysym) {
    const auto found = small_keymap.find(keysym);
    if (found == small_keymap.end()) return std::nullopt;
    return found->second;
}

PlannedStroke at(std::uint32_t keycode, bool shifted = false) { return {KeyPlace{keycode, shifted}, 0}; }
PlannedStroke lent(std::size_t slot) { return {std::nullopt, slot}; }

constexpr Keysym zhe = 0x1000436, be = 0x1000431, ve = 0x1000432;

TEST(TypingPlan, KeysInTheKeymapLentKeysAndBatchesByCapacity) {
    struct Case {
        std::vector<Keysym> keysyms;
        std::size_t capacity;
        std::vector<TypingBatch> batches;
    };
    const Case cases[] = {
        {{}, 2, {{}}},
        {{'a', 'A', XKB_KEY_Return}, 0, {{{}, {at(38), at(38, true), at(36)}}}},
        // Each keysym the keymap lacks is lent once per batch, in order of first use.
        {{zhe, 'a', zhe, be}, 2, {{{zhe, be}, {lent(0), at(38), lent(0), lent(1)}}}},
        // A third distinct one starts a new batch; keys of the keymap stay in the batch they are in.
        {{zhe, be, 'b', ve, zhe}, 2, {{{zhe, be}, {lent(0), lent(1), at(56)}}, {{ve, zhe}, {lent(0), lent(1)}}}},
        {{zhe, be, ve}, 1, {{{zhe}, {lent(0)}}, {{be}, {lent(0)}}, {{ve}, {lent(0)}}}},
    };
    for (const auto& c : cases) {
        const auto plan = plan_typing(c.keysyms, {}, find_small, c.capacity);
        ASSERT_TRUE(plan.ok()) << plan.error().message;
        EXPECT_EQ(plan->batches, c.batches) << c.keysyms.size();
    }
}

TEST(TypingPlan, ModifiersAndShift) {
    // Control has only its right key here; Shift is found for the shifted A.
    auto plan = plan_typing({'A'}, {XModifier::control}, find_small, 4);
    ASSERT_TRUE(plan.ok());
    EXPECT_EQ(plan->modifier_keys, std::vector<std::uint32_t>{105});
    EXPECT_EQ(plan->shift_key, std::optional<std::uint32_t>(50));
    EXPECT_FALSE(plan->shift_held);

    plan = plan_typing({'A'}, {XModifier::shift, XModifier::control}, find_small, 4);
    ASSERT_TRUE(plan.ok());
    EXPECT_EQ(plan->modifier_keys, (std::vector<std::uint32_t>{50, 105}));
    EXPECT_TRUE(plan->shift_held);
}

TEST(TypingPlan, RefusesBeforeSendingAnything) {
    struct Case {
        std::vector<Keysym> keysyms;
        std::vector<XModifier> modifiers;
        FindKey find;
        std::size_t capacity;
        std::string error;
    };
    const FindKey no_shift = [](Keysym keysym) -> std::optional<KeyPlace> {
        if (keysym == 'A') return KeyPlace{38, true};
        return std::nullopt;
    };
    const Case cases[] = {
        {{'a'}, {XModifier::alt}, find_small, 4, "the keymap has no key for a requested modifier"},
        {{zhe}, {}, find_small, 0, "the keymap has no spare keycode for a character it lacks"},
        {{'A'}, {}, no_shift, 4, "the keymap has no Shift key"},
    };
    for (const auto& c : cases) {
        const auto plan = plan_typing(c.keysyms, c.modifiers, c.find, c.capacity);
        ASSERT_FALSE(plan.ok()) << c.error;
        EXPECT_EQ(plan.error().message, c.error);
    }
}

TEST(TypingPlan, HeldModifiersChangeByReleasingTheNewestFirstAndPressingInOrder) {
    using X = XModifier;
    using List = std::vector<XModifier>;
    struct Case {
        List held, wanted;
        ModifierChange change;
    };
    const Case cases[] = {
        {{}, {}, {}},
        {{}, {X::control, X::shift}, {{}, {X::control, X::shift}}},
        {{X::control, X::shift}, {}, {{X::shift, X::control}, {}}},
        {{X::control}, {X::control, X::super}, {{}, {X::super}}},
        {{X::control, X::super}, {X::control}, {{X::super}, {}}},
        {{X::alt, X::control}, {X::shift, X::control, X::shift}, {{X::alt}, {X::shift}}},
    };
    for (const auto& c : cases) EXPECT_EQ(change_modifiers(c.held, c.wanted), c.change);
}

TEST(TypingPlan, ASharedKeyboardHoldsEveryHoldersModifiersUntilEachLetsGo) {
    using X = XModifier;
    SharedHeldModifiers shared;
    const int first = 0, second = 0;
    EXPECT_EQ(shared.set(&first, {X::control, X::shift}), (std::vector<X>{X::control, X::shift}));
    // Another phone's Alt and Control: Control once, the first holder's order kept.
    EXPECT_EQ(shared.set(&second, {X::alt, X::control}), (std::vector<X>{X::control, X::shift, X::alt}));
    // The first lets go: the second's stay held.
    EXPECT_EQ(shared.set(&first, {}), (std::vector<X>{X::alt, X::control}));
    EXPECT_EQ(shared.set(&second, {X::super}), (std::vector<X>{X::super}));
    EXPECT_EQ(shared.set(&second, {}), std::vector<X>{});
    EXPECT_EQ(shared.set(&first, {}), std::vector<X>{});  // letting go twice is harmless
    EXPECT_EQ(shared.all(), std::vector<X>{});
}

TEST(TypingPlan, SuperIsItsOwnKey) {
    const auto find = [](Keysym keysym) -> std::optional<KeyPlace> {
        if (keysym == XKB_KEY_Super_L) return KeyPlace{133, false};
        if (keysym == XKB_KEY_Control_L) return KeyPlace{37, false};
        return std::nullopt;
    };
    EXPECT_EQ(modifier_key(XModifier::super, find), 133u);
    EXPECT_EQ(x_modifier_for(Modifier::super), XModifier::super);
    EXPECT_EQ(x_modifier_for(Modifier::command), XModifier::control);
}

TEST(TypingPlan, LinuxZoomStepsAreControlWithPlusAndMinus) {
    EXPECT_EQ(linux_zoom_keys(Zoom::in), (KeyAction{std::string("+"), {Modifier::control}}));
    EXPECT_EQ(linux_zoom_keys(Zoom::out), (KeyAction{std::string("-"), {Modifier::control}}));
}

}  // namespace
}  // namespace tovarek::platform
