// The macOS seam's arithmetic and tables, run here on any system: where a move lands on the
// displays, which mouse event it posts, and what a media key's system events carry.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "platform/macos/event_logic.h"

namespace tovarek::platform::macos {
namespace {

std::string show(Point p) {
    std::ostringstream out;
    out << '(' << p.x << ", " << p.y << ')';
    return out.str();
}

// The main display, and a taller one to its right that reaches 200 points higher: the corners
// beside them belong to neither.
const std::vector<Rect> two_displays = {{0, 0, 1440, 900}, {1440, -200, 1920, 1080}};

TEST(MacosPointer, TargetsStayOnTheActiveDisplays) {
    struct Case {
        const char* what;
        Point from;
        std::int32_t dx, dy;
        std::vector<Rect> displays;
        Point to;
    };
    const std::vector<Case> cases = {
        {"inside the main display", {100, 100}, 5, -3, two_displays, {105, 97}},
        {"from a fraction of a point", {100.7, 50.2}, 1, 1, two_displays, {101, 51}},
        {"onto the second display", {1430, 100}, 20, 0, two_displays, {1450, 100}},
        {"up into the second display only", {1500, 10}, 0, -150, two_displays, {1500, -140}},
        {"past the second display's right edge", {3300, 100}, 100, 0, two_displays, {3359, 100}},
        {"above the main display", {1000, 0}, 0, -50, two_displays, {1000, 0}},
        {"left of the main display", {0, 500}, -30, 0, two_displays, {0, 500}},
        {"below the main display", {700, 899}, 0, 5, two_displays, {700, 899}},
        {"into the corner below the second display", {1439, 880}, 10, 0, two_displays, {1449, 879}},
        {"into the corner above the main display", {1430, -100}, 0, 0, two_displays, {1440, -100}},
        {"far beyond every display", {0, 0}, -100000, -100000, two_displays, {0, 0}},
        {"largest step", {10, 10}, 2147483647, 0, two_displays, {3359, 10}},
        {"a display read as empty is left out", {10, 10}, -20, 0, {{0, 0, 0, 0}, {0, 0, 800, 600}}, {0, 10}},
        {"equally near two displays: the first", {0, 0}, 0, 0, {{-10, 0, 5, 5}, {6, 0, 5, 5}}, {-6, 0}},
        {"no display known: unchanged", {10, 10}, -20, -20, {}, {-10, -10}},
    };
    for (const auto& c : cases) {
        const Point to = pointer_target(c.from, c.dx, c.dy, c.displays);
        EXPECT_EQ(to, c.to) << c.what << ": got " << show(to) << ", expected " << show(c.to);
    }
}

TEST(MacosPointer, HeldButtonsTurnTheMoveIntoADragThatCarriesTheClickState) {
    constexpr std::array<std::int64_t, 3> counts{2, 3, 1};  // left, middle, right
    struct Case {
        std::array<bool, 3> held;  // left, middle, right
        MotionType type;
        Button button;
        std::int64_t click_state;
    };
    const Case cases[] = {
        {{false, false, false}, MotionType::moved, Button::left, 0},
        {{true, false, false}, MotionType::left_dragged, Button::left, 2},
        {{false, false, true}, MotionType::right_dragged, Button::right, 1},
        {{false, true, false}, MotionType::other_dragged, Button::middle, 3},
        {{true, true, true}, MotionType::left_dragged, Button::left, 2},
        {{false, true, true}, MotionType::right_dragged, Button::right, 1},
    };
    for (const auto& c : cases) {
        const Motion motion = plan_motion({1430, 10}, 20, -3, two_displays, c.held, counts);
        const Motion expected{.type = c.type, .button = c.button, .to = {1450, 7}, .click_state = c.click_state,
                              .delta_x = 20, .delta_y = -3};
        EXPECT_EQ(motion, expected) << "held " << c.held[0] << c.held[1] << c.held[2];
    }
    // At an edge the pointer stays, but the deltas still tell applications that read them.
    const Motion at_edge = plan_motion({0, 0}, -7, -9, two_displays, {}, counts);
    EXPECT_EQ(at_edge.to, (Point{0, 0}));
    EXPECT_EQ(at_edge.delta_x, -7);
    EXPECT_EQ(at_edge.delta_y, -9);
}

TEST(MacosMediaKeys, PressThenReleaseWithTheKeyTypeAndStateInData1) {
    struct Case {
        MediaKey key;
        int type;
        long down;
        long up;
    };
    const Case cases[] = {
        {MediaKey::sound_up, 0, 0x00000A00, 0x00000B00},
        {MediaKey::sound_down, 1, 0x00010A00, 0x00010B00},
        {MediaKey::brightness_up, 2, 0x00020A00, 0x00020B00},
        {MediaKey::brightness_down, 3, 0x00030A00, 0x00030B00},
        {MediaKey::play, 16, 0x00100A00, 0x00100B00},
        {MediaKey::next, 17, 0x00110A00, 0x00110B00},
        {MediaKey::previous, 18, 0x00120A00, 0x00120B00},
    };
    EXPECT_EQ(media_key_subtype, 8);
    for (const auto& c : cases) {
        EXPECT_EQ(media_key_type(c.key), c.type);
        const auto events = media_key_events(c.key);
        EXPECT_EQ(events[0], (MediaKeyEvent{.data1 = c.down, .modifier_flags = 0xA00})) << c.type;
        EXPECT_EQ(events[1], (MediaKeyEvent{.data1 = c.up, .modifier_flags = 0xB00})) << c.type;
    }
}

TEST(MacKeys, FlagsOfEachModifier) {
    using M = Modifier;
    struct Case {
        Modifiers modifiers;
        std::uint64_t flags;
    };
    const Case cases[] = {
        {{}, 0},
        {{M::command}, 0x100000},
        {{M::option}, 0x80000},
        {{M::control}, 0x40000},
        {{M::shift}, 0x20000},
        {{M::fn}, 0x800000},
        {{M::option, M::command}, 0x180000},
        {{M::command, M::command, M::shift}, 0x120000},  // named twice, counted once
        {{M::command, M::option, M::control}, 0x1C0000},
    };
    for (const auto& c : cases) EXPECT_EQ(key_flags(c.modifiers), c.flags) << c.modifiers.size();
}

TEST(MacKeys, TextBecomesChunksOfTwentyUnitsAndReturnAndTabTaps) {
    using M = Modifier;
    const auto u = [](std::u16string text) { return KeyStroke{carrier_key_code, std::move(text), 0}; };
    const KeyStroke enter{return_key_code, {}, 0};
    const KeyStroke tab{tab_key_code, {}, 0};
    struct Case {
        std::string text;
        Modifiers modifiers;
        std::vector<KeyStroke> strokes;
    };
    const std::u16string twenty = u"abcdefghijklmnopqrst";
    const Case cases[] = {
        {"", {}, {}},
        {"hi", {}, {u(u"hi")}},
        {"a\nb\tc\r", {}, {u(u"a"), enter, u(u"b"), tab, u(u"c"), enter}},
        {"abcdefghijklmnopqrstu", {}, {u(twenty), u(u"u")}},
        // Cyrillic and CJK are one unit each; an emoji is a surrogate pair, never split.
        {"\xD0\x96\xE4\xB8\xAD", {}, {u(u"\u0416\u4E2D")}},
        {std::string(19, 'a') + "\xF0\x9F\x98\x80", {}, {u(std::u16string(19, u'a')), u(u"\U0001F600")}},
        {std::string(18, 'a') + "\xF0\x9F\x98\x80", {}, {u(std::u16string(18, u'a') + u"\U0001F600")}},
        // A shortcut's character rides on its ANSI key, with the flags on every stroke.
        {"c", {M::command}, {{0x08, u"c", 0x100000}}},
        {"Q", {M::command}, {{0x0C, u"Q", 0x100000}}},
        {"d", {M::command, M::option, M::control}, {{0x02, u"d", 0x1C0000}}},
        {"\xC3\xA4", {M::command}, {{carrier_key_code, u"\u00E4", 0x100000}}},  // no ANSI key
        {"ab", {M::shift}, {{carrier_key_code, u"ab", 0x20000}}},               // text, not one key
        {"\n", {M::shift}, {{return_key_code, {}, 0x20000}}},
        // No key types these: left out, the rest typed.
        {"bell\x07here\x01 end.", {}, {u(u"bellhere end.")}},
        {"\x1B\x7F\xC2\x85", {}, {}},
        {"\x01", {M::command}, {}},
    };
    for (const auto& c : cases) {
        const auto strokes = plan_text(c.text, c.modifiers);
        ASSERT_TRUE(strokes.ok()) << c.text;
        EXPECT_EQ(*strokes, c.strokes) << c.text;
        for (const auto& stroke : *strokes) {
            EXPECT_LE(stroke.text.size(), max_unicode_units);
            if (!stroke.text.empty()) {
                EXPECT_FALSE(stroke.text.back() >= 0xD800 && stroke.text.back() < 0xDC00);
            }
        }
    }
    EXPECT_FALSE(plan_text("a\xFF", {}).ok());
}

TEST(MacKeys, AnsiKeysAndZoom) {
    EXPECT_EQ(ansi_key_code(U'a'), std::optional<std::uint16_t>(0x00));
    EXPECT_EQ(ansi_key_code(U'Z'), std::optional<std::uint16_t>(0x06));
    EXPECT_EQ(ansi_key_code(U'='), std::optional<std::uint16_t>(0x18));
    EXPECT_EQ(ansi_key_code(U'`'), std::optional<std::uint16_t>(0x32));
    EXPECT_EQ(ansi_key_code(U'+'), std::nullopt);
    EXPECT_EQ(ansi_key_code(U'\u0416'), std::nullopt);
    EXPECT_EQ(zoom_keys(Zoom::in), (KeyAction{MacKeyCode::equal, {Modifier::option, Modifier::command}}));
    EXPECT_EQ(zoom_keys(Zoom::out), (KeyAction{MacKeyCode::minus, {Modifier::option, Modifier::command}}));
}

}  // namespace
}  // namespace tovarek::platform::macos
