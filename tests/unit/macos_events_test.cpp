// The macOS seam's arithmetic and tables, run here on any system: where a move lands on the
// displays, which mouse event it posts, what a media key's system events carry, and the key
// events of typing and shortcuts against stand-in keyboard layouts.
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

TEST(MacosMediaKeys, BrightnessKeyCodesArePostedAsMediaKeys) {
    EXPECT_EQ(media_key_instead_of(MacKeyCode::brightness_up), MediaKey::brightness_up);
    EXPECT_EQ(media_key_instead_of(MacKeyCode::brightness_down), MediaKey::brightness_down);
    for (const MacKeyCode key : {MacKeyCode::volume_up, MacKeyCode::up, MacKeyCode::fn, MacKeyCode::media_next}) {
        EXPECT_EQ(media_key_instead_of(key), std::nullopt) << static_cast<int>(key);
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

// A stand-in for a French AZERTY layout's letters where they differ from the ANSI keyboard's,
// its ä-less number row, and a key that types ä (as a German layout has it).
const std::vector<LayoutKey> azerty = {
    {0x00, U'q', false}, {0x0C, U'a', false}, {0x06, U'w', false}, {0x0D, U'z', false},
    {0x2E, U',', false}, {0x29, U'm', false}, {0x08, U'c', false}, {0x12, U'&', false},
    {0x12, U'1', true},  {0x18, U'=', false}, {0x18, U'+', true},  {0x27, U'\u00E4', false},
};

TEST(MacKeys, TextBecomesGraphemeSafeChunksAndReturnAndTabTaps) {
    const auto u = [](std::u16string text) { return KeyStroke{carrier_key_code, std::move(text), 0}; };
    const KeyStroke enter{return_key_code, {}, 0};
    const KeyStroke tab{tab_key_code, {}, 0};
    struct Case {
        std::string text;
        std::vector<KeyStroke> strokes;
    };
    const std::u16string twenty = u"abcdefghijklmnopqrst";
    const std::u16string family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467";  // 8 units
    const Case cases[] = {
        {"", {}},
        {"hi", {u(u"hi")}},
        {"a\nb\tc\r", {u(u"a"), enter, u(u"b"), tab, u(u"c"), enter}},
        // CR LF is one line break; LF CR and CR CR are two.
        {"a\r\nb", {u(u"a"), enter, u(u"b")}},
        {"\n\r\r", {enter, enter, enter}},
        {"abcdefghijklmnopqrstu", {u(twenty), u(u"u")}},
        // Cyrillic and CJK are one unit each; an emoji is a surrogate pair, never split.
        {"\xD0\x96\xE4\xB8\xAD", {u(u"\u0416\u4E2D")}},
        {std::string(19, 'a') + "\xF0\x9F\x98\x80", {u(std::u16string(19, u'a')), u(u"\U0001F600")}},
        {std::string(18, 'a') + "\xF0\x9F\x98\x80", {u(std::u16string(18, u'a') + u"\U0001F600")}},
        // An e and its combining acute accent stay together.
        {std::string(19, 'a') + "e\xCC\x81", {u(std::u16string(19, u'a')), u(u"e\u0301")}},
        // A skin tone stays on its hand, a joined family stays whole.
        {std::string(17, 'a') + "\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD",
         {u(std::u16string(17, u'a')), u(u"\U0001F44B\U0001F3FD")}},
        {std::string(13, 'a') + "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",
         {u(std::u16string(13, u'a')), u(family)}},
        // Flags are pairs of regional indicators: a cut falls between two flags, never inside one.
        {std::string(14, 'a') + "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA",
         {u(std::u16string(14, u'a') + u"\U0001F1EB\U0001F1F7"), u(u"\U0001F1E9\U0001F1EA")}},
        // No key types these: left out, the rest typed.
        {"bell\x07here\x01 end.", {u(u"bellhere end.")}},
        {"\x1B\x7F\xC2\x85", {}},
    };
    for (const auto& c : cases) {
        const auto strokes = plan_text(c.text, {}, ansi_layout());
        ASSERT_TRUE(strokes.ok()) << c.text;
        EXPECT_EQ(*strokes, c.strokes) << c.text;
    }
    std::string zalgo = "e";
    for (int i = 0; i < 25; ++i) zalgo += "\xCC\x81";
    const auto long_grapheme = plan_text(zalgo, {}, ansi_layout());
    ASSERT_TRUE(long_grapheme.ok());
    ASSERT_EQ(long_grapheme->size(), 2u);
    EXPECT_EQ((*long_grapheme)[0].text.size(), max_unicode_units);
    EXPECT_EQ((*long_grapheme)[1].text.size(), 6u);
    EXPECT_FALSE(plan_text("a\xFF", {}, ansi_layout()).ok());
}

TEST(MacKeys, ShortcutsUseTheKeyThatTypesTheCharacterInTheLayout) {
    using M = Modifier;
    struct Case {
        std::string text;
        Modifiers modifiers;
        const std::vector<LayoutKey>* layout;
        std::vector<KeyStroke> strokes;
    };
    const auto ansi = ansi_layout();
    const Case cases[] = {
        {"c", {M::command}, &ansi, {{0x08, u"c", flag_command}}},
        {"Q", {M::command}, &ansi, {{0x0C, u"Q", flag_command}}},
        {"d", {M::command, M::option, M::control}, &ansi, {{0x02, u"d", flag_command | flag_option | flag_control}}},
        // AZERTY: z is where the ANSI keyboard has w, and q where it has a.
        {"z", {M::command}, &azerty, {{0x0D, u"z", flag_command}}},
        {"Z", {M::command}, &azerty, {{0x0D, u"Z", flag_command}}},
        {"q", {M::command}, &azerty, {{0x00, u"q", flag_command}}},
        {"\xC3\xA4", {M::command}, &azerty, {{0x27, u"\u00E4", flag_command}}},
        // Typed with Shift on this layout: the stroke holds Shift too.
        {"1", {M::command}, &azerty, {{0x12, u"1", flag_command | flag_shift}}},
        {"+", {M::command}, &azerty, {{0x18, u"+", flag_command | flag_shift}}},
        // No key makes it: typed as text, never with modifiers on the carrier key.
        {"\xC3\xA4", {M::command}, &ansi, {{carrier_key_code, u"\u00E4", 0}}},
        {"w", {M::command}, &azerty, {{0x06, u"w", flag_command}}},
        {"x", {M::command}, &azerty, {{carrier_key_code, u"x", 0}}},
        {"ab", {M::shift}, &ansi, {{carrier_key_code, u"ab", 0}}},
        {"\n", {M::shift}, &ansi, {{return_key_code, {}, flag_shift}}},
        {"\t", {M::command}, &azerty, {{tab_key_code, {}, flag_command}}},
        // A control character no key types: nothing at all.
        {"\x01", {M::command}, &ansi, {}},
    };
    for (const auto& c : cases) {
        const auto strokes = plan_text(c.text, c.modifiers, *c.layout);
        ASSERT_TRUE(strokes.ok()) << c.text;
        EXPECT_EQ(*strokes, c.strokes) << c.text;
    }
}

TEST(MacKeys, StrokesPressAndReleaseModifierKeysAroundTheKey) {
    constexpr std::uint16_t command = 55, control = 59, option = 58, shift = 56, fn = 63, up = 126;
    struct Case {
        const char* what;
        KeyStroke stroke;
        std::vector<KeyEvent> events;
    };
    const std::vector<Case> cases = {
        {"a plain key", {return_key_code, {}, 0}, {{return_key_code, true, 0, {}}, {return_key_code, false, 0, {}}}},
        // Mission Control: the arrow carries fn as a real keyboard's does.
        {"control up",
         {up, {}, flag_control},
         {{control, true, flag_control, {}},
          {up, true, flag_control | flag_fn, {}},
          {up, false, flag_control | flag_fn, {}},
          {control, false, 0, {}}}},
        {"an arrow alone", {123, {}, 0}, {{123, true, flag_fn, {}}, {123, false, flag_fn, {}}}},
        {"forward delete", {117, {}, 0}, {{117, true, flag_fn, {}}, {117, false, flag_fn, {}}}},
        {"F8", {100, {}, 0}, {{100, true, flag_fn, {}}, {100, false, flag_fn, {}}}},
        // Dictation: fn pressed and let go; the release says fn is up.
        {"fn alone", {fn, {}, flag_fn}, {{fn, true, flag_fn, {}}, {fn, false, 0, {}}}},
        {"shift alone", {shift, {}, 0}, {{shift, true, flag_shift, {}}, {shift, false, 0, {}}}},
        // The app switcher: Command held through Shift and Tab, then let go last.
        {"command shift tab",
         {tab_key_code, {}, flag_command | flag_shift},
         {{command, true, flag_command, {}},
          {shift, true, flag_command | flag_shift, {}},
          {tab_key_code, true, flag_command | flag_shift, {}},
          {tab_key_code, false, flag_command | flag_shift, {}},
          {shift, false, flag_command, {}},
          {command, false, 0, {}}}},
        {"option command c with its text",
         {0x08, u"c", flag_option | flag_command},
         {{command, true, flag_command, {}},
          {option, true, flag_command | flag_option, {}},
          {0x08, true, flag_command | flag_option, u"c"},
          {0x08, false, flag_command | flag_option, u"c"},
          {option, false, flag_command, {}},
          {command, false, 0, {}}}},
    };
    for (const auto& c : cases) EXPECT_EQ(key_events(c.stroke), c.events) << c.what;
}

TEST(MacKeys, ModifiersHeldAroundClicksAreFlagsChangedEventsOfTheirKeys) {
    constexpr std::uint16_t command = 55, control = 59, option = 58, shift = 56;
    struct Case {
        const char* what;
        std::uint64_t held, wanted;
        std::vector<KeyEvent> events;
    };
    const std::vector<Case> cases = {
        {"control shift pressed",
         0,
         flag_control | flag_shift,
         {{control, true, flag_control, {}}, {shift, true, flag_control | flag_shift, {}}}},
        {"all let go, newest first",
         flag_control | flag_shift,
         0,
         {{shift, false, flag_control, {}}, {control, false, 0, {}}}},
        // Control stays down untouched: Shift goes, Command and Option come.
        {"a change",
         flag_control | flag_shift,
         flag_control | flag_command | flag_option,
         {{shift, false, flag_control, {}},
          {command, true, flag_control | flag_command, {}},
          {option, true, flag_control | flag_command | flag_option, {}}}},
        {"nothing to change", flag_option, flag_option, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(hold_events(c.held, c.wanted), c.events) << c.what;
}

TEST(MacKeys, LongBackspaceRunsGoInPacedBursts) {
    using std::chrono::milliseconds;
    EXPECT_TRUE(plan_bursts(0).empty());
    EXPECT_EQ(plan_bursts(1), (std::vector<Burst>{{1, milliseconds{0}}}));
    EXPECT_EQ(plan_bursts(burst_taps), (std::vector<Burst>{{burst_taps, milliseconds{0}}}));
    EXPECT_EQ(plan_bursts(burst_taps + 1), (std::vector<Burst>{{burst_taps, burst_pause}, {1, milliseconds{0}}}));
    const auto many = plan_bursts(10'000);
    std::uint64_t taps = 0;
    for (const Burst& burst : many) {
        EXPECT_LE(burst.taps, burst_taps);
        taps += burst.taps;
    }
    EXPECT_EQ(taps, 10'000u);
    EXPECT_EQ(many.back().pause_after, milliseconds{0});
}

TEST(MacKeys, AnsiLayoutAndZoom) {
    const auto ansi = ansi_layout();
    EXPECT_EQ(layout_key(ansi, U'a'), (LayoutKey{0x00, U'a', false}));
    EXPECT_EQ(layout_key(ansi, U'Z'), (LayoutKey{0x06, U'z', false}));
    EXPECT_EQ(layout_key(ansi, U'`'), (LayoutKey{0x32, U'`', false}));
    EXPECT_EQ(layout_key(ansi, U'+'), std::nullopt);
    EXPECT_EQ(layout_key(ansi, U'\u0416'), std::nullopt);
    EXPECT_EQ(layout_key(std::vector<LayoutKey>{{0x20, U'\u0436', false}}, U'\u0416'), (LayoutKey{0x20, U'\u0436', false}));
    EXPECT_EQ(zoom_keys(Zoom::in), (KeyAction{MacKeyCode::equal, {Modifier::option, Modifier::command}}));
    EXPECT_EQ(zoom_keys(Zoom::out), (KeyAction{MacKeyCode::minus, {Modifier::option, Modifier::command}}));
}

}  // namespace
}  // namespace tovarek::platform::macos
