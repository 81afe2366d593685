// Linux (X11): the XTest input backend against a private Xvfb, observed by a second X client.
// GoogleTest first: Xlib defines macros (None, Bool, Status) that clash with it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
// Xlib names an event type ClientMessage; the tests use the phone's message of that name.
#undef ClientMessage
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "input/worker.h"
#include "platform/input_route.h"

extern char** environ;

namespace tovarek::platform {
namespace {

using namespace std::chrono_literals;

// Xvfb on a display number of its own choosing (-displayfd), stopped when the test ends.
class PrivateXvfb {
public:
    PrivateXvfb() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", "640x480x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        const bool spawned = ::posix_spawnp(&pid_, "Xvfb", &files, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&files);
        ::close(fds[1]);
        if (!spawned) {
            pid_ = -1;
            ::close(fds[0]);
            return;
        }
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }

    ~PrivateXvfb() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

template <typename Predicate>
bool eventually(Predicate predicate) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (predicate()) return true;
        ::usleep(2000);
    }
    return predicate();
}

class X11Input : public ::testing::Test {
protected:
    void SetUp() override {
        if (xvfb.display().empty()) GTEST_SKIP() << "Xvfb could not be started";
        ::setenv("DISPLAY", xvfb.display().c_str(), 1);
        observer = XOpenDisplay(nullptr);
        ASSERT_NE(observer, nullptr);
        device = open_input_route()->open_device();
        ASSERT_TRUE(device);
    }

    void TearDown() override {
        device.reset();
        if (observer != nullptr) XCloseDisplay(observer);
    }

    struct Pointer {
        int x = 0, y = 0;
        unsigned int mask = 0;
    };

    Pointer pointer() {
        Window root = 0, child = 0;
        int wx = 0, wy = 0;
        Pointer p;
        XQueryPointer(observer, DefaultRootWindow(observer), &root, &child, &p.x, &p.y, &wx, &wy, &p.mask);
        return p;
    }

    void warp(int x, int y) {
        XWarpPointer(observer, None, DefaultRootWindow(observer), 0, 0, 0, 0, x, y);
        XSync(observer, False);
    }

    bool pointer_at(int x, int y) {
        const auto p = pointer();
        return p.x == x && p.y == y;
    }

    bool buttons_are(unsigned int mask) {
        constexpr unsigned int all = Button1Mask | Button2Mask | Button3Mask;
        return (pointer().mask & all) == mask;
    }

    PrivateXvfb xvfb;
    Display* observer = nullptr;
    InputDevicePtr device;
};

TEST_F(X11Input, MovesRelativeToWhereThePointerIs) {
    warp(100, 100);
    device->move_by(25, -40);
    device->flush();
    EXPECT_TRUE(eventually([&] { return pointer_at(125, 60); }));
    device->move_by(-5, 0);
    device->flush();
    EXPECT_TRUE(eventually([&] { return pointer_at(120, 60); }));
    warp(300, 200);
    device->move_by(1, 1);
    device->flush();
    EXPECT_TRUE(eventually([&] { return pointer_at(301, 201); }));
}

// The worker posts a batch of motions and flushes once; a button press sends what is
// buffered before it, so the press lands where the motion left the pointer.
TEST_F(X11Input, BufferedMotionArrivesInOrderWithTheFlushOrTheNextPress) {
    warp(100, 100);
    for (int i = 0; i < 600; ++i) device->move_by(i % 2 == 0 ? 1 : 0, i % 2 == 0 ? 0 : 1);
    device->flush();
    EXPECT_TRUE(eventually([&] { return pointer_at(400, 400); }));

    device->move_by(-30, -20);
    device->press(Button::left);
    EXPECT_TRUE(eventually([&] { return pointer_at(370, 380) && buttons_are(Button1Mask); }));
    device->release(Button::left);
    EXPECT_TRUE(eventually([&] { return buttons_are(0); }));
}

TEST_F(X11Input, ExtremeMotionStopsAtTheScreenEdge) {
    warp(320, 240);
    device->move_by(std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min());
    device->flush();
    EXPECT_TRUE(eventually([&] { return pointer_at(639, 0); }));
    device->move_by(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    device->flush();
    EXPECT_TRUE(eventually([&] { return pointer_at(0, 479); }));
}

TEST_F(X11Input, HeldButtonsStayDownUntilReleased) {
    warp(50, 50);
    device->press(Button::left);
    EXPECT_TRUE(eventually([&] { return buttons_are(Button1Mask); }));
    device->move_by(10, 10);  // a drag: the button stays down
    device->flush();
    EXPECT_TRUE(eventually([&] { return pointer_at(60, 60) && buttons_are(Button1Mask); }));
    device->release(Button::left);
    EXPECT_TRUE(eventually([&] { return buttons_are(0); }));

    // The phone's worker keeps what its phone holds and lets go of it when the phone goes.
    InputWorker worker;
    worker.device = std::move(device);
    const auto button = [&](MouseButton which, MouseAction action) {
        worker.handle(ClientMessage{ClientMessage::MouseButton{which, action}});
    };
    button(MouseButton::middle, MouseAction::down);
    button(MouseButton::right, MouseAction::down);
    EXPECT_TRUE(eventually([&] { return buttons_are(Button2Mask | Button3Mask); }));
    release_held_buttons(worker);
    EXPECT_TRUE(eventually([&] { return buttons_are(0); }));

    button(MouseButton::left, MouseAction::click);
    button(MouseButton::right, MouseAction::down);
    EXPECT_TRUE(eventually([&] { return buttons_are(Button3Mask); }));
    release_held_buttons(worker);
    worker.device.reset();
    EXPECT_TRUE(eventually([&] { return buttons_are(0); }));
}

// The page's modifiers on a button are real modifier keys, held from the press to the release
// (Super as Super, Mod4 here) and let go of when the phone goes or the device closes.
TEST_F(X11Input, ButtonModifiersAreHeldKeysReleasedOnEveryWayOut) {
    constexpr unsigned int modifiers = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
    const auto modifiers_are = [&](unsigned int mask) { return (pointer().mask & modifiers) == mask; };
    warp(50, 50);
    InputWorker worker;
    worker.device = std::move(device);
    const auto button = [&](MouseAction action, std::vector<std::string> names) {
        worker.handle(ClientMessage{ClientMessage::MouseButton{MouseButton::left, action, std::move(names)}});
    };
    button(MouseAction::down, {"ctrl", "super"});
    EXPECT_TRUE(eventually([&] { return buttons_are(Button1Mask) && modifiers_are(ControlMask | Mod4Mask); }));
    button(MouseAction::up, {});
    EXPECT_TRUE(eventually([&] { return buttons_are(0) && modifiers_are(0); }));

    button(MouseAction::click, {"shift"});
    button(MouseAction::down, {"alt"});
    EXPECT_TRUE(eventually([&] { return buttons_are(Button1Mask) && modifiers_are(Mod1Mask); }));
    release_held_buttons(worker);
    EXPECT_TRUE(eventually([&] { return buttons_are(0) && modifiers_are(0); }));

    ASSERT_TRUE(worker.device->hold_modifiers({Modifier::control}));
    EXPECT_TRUE(eventually([&] { return modifiers_are(ControlMask); }));
    // Keys go with their own modifiers; the held ones are down again after them.
    ASSERT_TRUE(worker.device->post_key(MacKeyCode::escape, {Modifier::shift}));
    EXPECT_TRUE(eventually([&] { return modifiers_are(ControlMask); }));
    worker.device.reset();
    EXPECT_TRUE(eventually([&] { return modifiers_are(0); }));
}

TEST_F(X11Input, WheelClicksFollowTheMacSigns) {
    const Window window = XCreateSimpleWindow(observer, DefaultRootWindow(observer), 0, 0, 640, 480, 0, 0, 0);
    XSelectInput(observer, window, ButtonPressMask | StructureNotifyMask);
    XMapWindow(observer, window);
    XEvent event;
    do {
        XNextEvent(observer, &event);
    } while (event.type != MapNotify);
    warp(200, 200);

    device->scroll(ScrollAxis::vertical, 2);     // macOS wheel -2: down
    device->scroll(ScrollAxis::vertical, -1);    // wheel +1: up
    device->scroll(ScrollAxis::horizontal, 1);   // second wheel -1: right
    device->scroll(ScrollAxis::horizontal, -2);  // second wheel +2: left
    device->click(Button::middle);

    const std::vector<unsigned int> expected = {5, 5, 4, 7, 6, 6, 2};
    std::vector<unsigned int> pressed;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (pressed.size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
        if (XPending(observer) == 0) {
            pollfd fd{ConnectionNumber(observer), POLLIN, 0};
            ::poll(&fd, 1, 50);
            continue;
        }
        XNextEvent(observer, &event);
        if (event.type == ButtonPress) pressed.push_back(event.xbutton.button);
    }
    EXPECT_EQ(pressed, expected);
    XDestroyWindow(observer, window);
}

TEST(X11InputWithoutDisplay, CreationFails) {
    const char* saved = std::getenv("DISPLAY");
    const std::string value = saved ? saved : "";
    ::unsetenv("DISPLAY");
    EXPECT_FALSE(open_input_route()->open_device());
    if (saved) ::setenv("DISPLAY", value.c_str(), 1);
}

// The worker's scheduling hint must leave what the user chose alone: a nice value set with
// nice(1), and the policy. Run on a thread of its own, as the worker does.
TEST(X11InputThread, PreparingKeepsPolicyAndNiceValue) {
    std::thread([] {
        ASSERT_EQ(::setpriority(PRIO_PROCESS, 0, 5), 0);  // this thread only, on Linux
        prepare_input_thread();
        EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), 5);
        EXPECT_EQ(::sched_getscheduler(0), SCHED_OTHER);
    }).join();
}

}  // namespace
}  // namespace tovarek::platform
