#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "fake/fake_platform.h"
#include "input/motion.h"
#include "input/worker.h"
#include "platform/click_count.h"

namespace tovarek {
namespace {

using platform::Button;
using Kind = platform::fake::Event::Kind;
constexpr auto int_max = std::numeric_limits<std::int32_t>::max();
constexpr auto int_min = std::numeric_limits<std::int32_t>::min();

class PointerWorker : public ::testing::Test {
protected:
    void SetUp() override { restart(); }

    // A fresh worker, as a new connection gets.
    void restart() {
        worker = InputWorker{};
        platform::fake::reset();
        seen = 0;
        worker.device = platform::open_input_route()->open_device();
        ASSERT_TRUE(worker.device);
    }

    void send(ClientMessage::Kind kind) { worker.handle(ClientMessage{std::move(kind)}); }

    // Calls made on the seam since the last look, without the handle id.
    std::vector<platform::fake::Event> take() {
        auto all = platform::fake::events();
        std::vector<platform::fake::Event> fresh(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
        seen = all.size();
        for (auto& e : fresh) e.handle = 0;
        return fresh;
    }

    static platform::fake::Event move(std::int32_t dx, std::int32_t dy) { return {0, Kind::move, dx, dy}; }

    InputWorker worker;
    std::size_t seen = 0;
};

TEST_F(PointerWorker, AcceleratesThenCoastsOnZeroDeltas) {
    struct Step {
        double dx;
        std::int32_t moved;  // 0: nothing posted
        double velocity;
    };
    const Step steps[] = {
        {10, 12, 6.5},         {10, 17, 8.775},       {10, 19, 9.57125},     {10, 19, 9.8499375},
        {0, 6, 3.447478125},   {0, 2, 1.2066173},     {0, 1, 0.4223161},     {0, 0, 0.1478106},
    };
    for (const auto& step : steps) {
        send(ClientMessage::PointerMove{step.dx, 0});
        const auto events = take();
        if (step.moved == 0) {
            EXPECT_TRUE(events.empty()) << step.velocity;
        } else {
            EXPECT_EQ(events, std::vector{move(step.moved, 0)}) << step.velocity;
        }
        EXPECT_NEAR(worker.pointer_velocity.x, step.velocity, 1e-6);
        EXPECT_EQ(worker.pointer_velocity.y, 0.0);
        if (&step == &steps[0]) {
            EXPECT_NEAR(worker.pointer_remainder.x, 0.636, 1e-9);
        }
    }
}

TEST_F(PointerWorker, SlowMovesCarryTheFraction) {
    const std::int32_t moved[] = {0, 2, 1};
    const double remainders[] = {0.9594, 0.25459, 0.6673065};
    for (int i = 0; i < 3; ++i) {
        send(ClientMessage::PointerMove{1, 0});
        const auto events = take();
        EXPECT_EQ(events.empty(), moved[i] == 0);
        if (moved[i] != 0) {
            EXPECT_EQ(events, std::vector{move(moved[i], 0)});
        }
        EXPECT_NEAR(worker.pointer_remainder.x, remainders[i], 1e-9);
    }
}

TEST_F(PointerWorker, DeadZoneHalvesVelocityAndKeepsRemainder) {
    worker.pointer_remainder = {0.4, -0.3};
    send(ClientMessage::PointerMove{0.1, 0});
    EXPECT_TRUE(take().empty());
    EXPECT_NEAR(worker.pointer_velocity.x, 0.0325, 1e-12);
    EXPECT_EQ(worker.pointer_remainder.x, 0.4);
    EXPECT_EQ(worker.pointer_remainder.y, -0.3);

    // One axis out of the dead zone is enough to move.
    restart();
    send(ClientMessage::PointerMove{0, -2});
    EXPECT_EQ(take(), std::vector{move(0, -2)});  // -1.3 * 1.8 * 0.96 = -2.2464
}

TEST_F(PointerWorker, ScrollCarriesRemaindersAndPostsHorizontalFirst) {
    send(ClientMessage::Scroll{0, 1});
    EXPECT_TRUE(take().empty());
    send(ClientMessage::Scroll{0, 1});
    // A positive dy posts a positive first wheel: vertical(-1).
    EXPECT_EQ(take(), (std::vector<platform::fake::Event>{{0, Kind::scroll_vertical, -1}}));
    EXPECT_NEAR(worker.scroll_remainder.y, 0.3, 1e-12);

    restart();
    send(ClientMessage::Scroll{-2, 0});
    EXPECT_EQ(take(), (std::vector<platform::fake::Event>{{0, Kind::scroll_horizontal, -1}}));
    EXPECT_NEAR(worker.scroll_remainder.x, -0.3, 1e-12);

    send(ClientMessage::Scroll{2, -2});  // 1.3 - 0.3 = 1 and -1.3
    EXPECT_EQ(take(), (std::vector<platform::fake::Event>{{0, Kind::scroll_horizontal, 1},
                                                          {0, Kind::scroll_vertical, 1}}));
}

TEST_F(PointerWorker, MouseButtonsMapEachAction) {
    send(ClientMessage::MouseButton{MouseButton::left, MouseAction::down});
    send(ClientMessage::MouseButton{MouseButton::middle, MouseAction::up});
    send(ClientMessage::MouseButton{MouseButton::right, MouseAction::click});
    EXPECT_EQ(take(), (std::vector<platform::fake::Event>{{0, Kind::press, 0, 0, Button::left},
                                                          {0, Kind::release, 0, 0, Button::middle},
                                                          {0, Kind::click, 0, 0, Button::right}}));
}

// The page's modifiers on a button: held around a click, or from a press to its release or the
// phone's going, pressed in order and released in reverse; unknown names and repeats left out.
TEST_F(PointerWorker, ButtonModifiersAreHeldAroundTheClickAndReleasedAfter) {
    using M = Modifier;
    const auto hold = [](Modifiers m) {
        return platform::fake::Event{.kind = Kind::hold_modifiers, .modifiers = std::move(m)};
    };
    const auto button = [](Kind kind, Button b = Button::left) { return platform::fake::Event{0, kind, 0, 0, b}; };
    using Events = std::vector<platform::fake::Event>;
    const auto message = [](MouseAction action, std::vector<std::string> names, MouseButton b = MouseButton::left) {
        return ClientMessage::MouseButton{b, action, std::move(names)};
    };

    send(message(MouseAction::click, {"ctrl"}));
    EXPECT_EQ(take(), (Events{hold({M::control}), button(Kind::click), hold({})}));

    send(message(MouseAction::click, {"Shift", "fn?", "super", "shift", "alt"}, MouseButton::right));
    EXPECT_EQ(take(), (Events{hold({M::shift, M::super, M::option}), button(Kind::click, Button::right), hold({})}));

    send(message(MouseAction::click, {}));
    send(message(MouseAction::click, {"nothing"}));
    EXPECT_EQ(take(), (Events{button(Kind::click), button(Kind::click)}));

    // A press holds them until its release; a click meanwhile adds its own and gives them back.
    send(message(MouseAction::down, {"ctrl"}));
    send(message(MouseAction::click, {"shift"}, MouseButton::right));
    send(message(MouseAction::up, {}));
    EXPECT_EQ(take(), (Events{hold({M::control}), button(Kind::press), hold({M::control, M::shift}),
                              button(Kind::click, Button::right), hold({M::control}), button(Kind::release),
                              hold({})}));
    EXPECT_TRUE(worker.held_modifiers.empty());

    // A phone that goes mid-press leaves neither the button nor the modifier down.
    send(message(MouseAction::down, {"alt"}));
    take();
    release_held_buttons(worker);
    EXPECT_EQ(take(), (Events{button(Kind::release), hold({})}));
    release_held_buttons(worker);
    EXPECT_TRUE(take().empty());
}

TEST_F(PointerWorker, ExtremeDeltasSaturateAndCarryOnlyTheFraction) {
    send(ClientMessage::PointerMove{1e300, -1e300});
    EXPECT_EQ(take(), std::vector{move(int_max, int_min)});
    EXPECT_EQ(worker.pointer_remainder.x, 0.0);
    EXPECT_EQ(worker.pointer_remainder.y, 0.0);

    send(ClientMessage::Scroll{-1e300, 1e300});
    EXPECT_EQ(take(), (std::vector<platform::fake::Event>{{0, Kind::scroll_horizontal, int_min},
                                                          {0, Kind::scroll_vertical, -int_max}}));
    send(ClientMessage::Scroll{0, -std::numeric_limits<double>::max()});
    EXPECT_EQ(take(), (std::vector<platform::fake::Event>{{0, Kind::scroll_vertical, int_max}}));
    EXPECT_EQ(worker.scroll_remainder.y, 0.0);

    double zoom = 0;
    EXPECT_EQ(zoom_step(zoom, 1e300), int_max);
    EXPECT_EQ(zoom, 0.0);
}

TEST(Truncation, TowardZeroAndSaturating) {
    struct Case {
        double in;
        std::int32_t out;
    };
    const Case cases[] = {
        {0.9, 0},
        {-0.9, 0},
        {12.636, 12},
        {-12.636, -12},
        {2147483647.9, int_max},
        {2147483648.0, int_max},
        {-2147483648.9, int_min},
        {-2147483649.0, int_min},
        {1e300, int_max},
        {-1e300, int_min},
        {std::numeric_limits<double>::infinity(), int_max},
        {std::nan(""), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(truncate_to_i32(c.in), c.out) << c.in;
    EXPECT_EQ(negate_saturating(int_min), int_max);
    EXPECT_EQ(negate_saturating(5), -5);
}

TEST(ClickCount, CountsPressesWithinTheInterval) {
    using namespace std::chrono_literals;
    platform::ClickCounter counter(400ms);
    const platform::ClickCounter::Clock::time_point t0{10s};
    EXPECT_EQ(counter.last_count(Button::left), 1);
    EXPECT_EQ(counter.press(Button::left, t0), 1);
    EXPECT_EQ(counter.press(Button::left, t0 + 399ms), 2);
    EXPECT_EQ(counter.last_count(Button::left), 2);
    EXPECT_EQ(counter.press(Button::left, t0 + 700ms), 3);  // measured from the previous press
    EXPECT_EQ(counter.press(Button::right, t0 + 750ms), 1);  // each button counts alone
    EXPECT_EQ(counter.press(Button::left, t0 + 1100ms), 1);  // exactly the interval: a new series
    EXPECT_EQ(counter.press(Button::left, t0 + 2000ms), 1);
}

}  // namespace
}  // namespace tovarek
