// Linux (GNOME and the portal): each worker's pointer, posted through the shared remote-desktop
// session.
#include <algorithm>
#include <string>
#include <string_view>

#include "platform/evdev/buttons.h"
#include "platform/remote_desktop/input.h"
#include "platform/remote_desktop/keys.h"
#include "platform/remote_desktop/service.h"

namespace tovarek::platform::remote_desktop {
namespace {

// The same cap as the other routes: at most 1000 wheel steps per call.
constexpr std::int32_t max_wheel_steps = 1000;

// One worker's view of the session. The desktop counts double clicks itself from the press times.
class SessionPointer final : public InputDevice {
public:
    SessionPointer(SessionHolder& session, SessionKeys& keys) : session_(session), keys_(keys) {}
    // The worker lets its modifiers go first; this covers every other way out.
    ~SessionPointer() override { (void)keys_.hold(this, {}); }

    // Each motion is its own message on the bus, sent at once: nothing waits in a buffer.
    void move_by(std::int32_t dx, std::int32_t dy) override {
        session_.with(false, [&](RemoteDesktop& s) { return s.motion(dx, dy); });
    }

    void flush() override {}

    // Positive n scrolls down (right), as the X11 backend's buttons 5 (7).
    void scroll(ScrollAxis axis, std::int32_t n) override {
        if (n == 0) return;
        const bool vertical = axis == ScrollAxis::vertical;
        const std::int32_t steps = std::clamp(n, -max_wheel_steps, max_wheel_steps);
        session_.with(false, [&](RemoteDesktop& s) { return s.scroll(vertical, steps); });
    }

    void press(Button button) override {
        session_.with(false, [&](RemoteDesktop& s) { return s.button(evdev_button(button), true); });
    }

    void release(Button button) override {
        session_.with(false, [&](RemoteDesktop& s) { return s.button(evdev_button(button), false); });
    }

    void click(Button button) override {
        session_.with(false, [&](RemoteDesktop& s) {
            return s.button(evdev_button(button), true) && s.button(evdev_button(button), false);
        });
    }

    // The keyboard's media keys become key-code actions: their keysyms, typed like any other key.
    bool post_media_key(MediaKey) override { return false; }

    // Keys go through the same session as the pointer, as keysyms of the desktop's layout.
    Result<void> post_key(MacKeyCode key, const Modifiers& modifiers) override {
        return keys_.perform(KeyAction{key, modifiers});
    }

    Result<void> type_text(std::string_view text, const Modifiers& modifiers) override {
        return keys_.perform(KeyAction{std::string(text), modifiers});
    }

    Result<void> delete_backward(std::uint64_t count) override { return keys_.delete_backward(count); }

    // Modifier keysyms pressed through the session, which the desktop gives the clicks that follow.
    Result<void> hold_modifiers(const Modifiers& modifiers) override { return keys_.hold(this, modifiers); }

private:
    SessionHolder& session_;
    SessionKeys& keys_;
};

}  // namespace

InputDevicePtr open_input(SessionHolder& session, SessionKeys& keys) {
    // A new phone may bring the portal's dialog; mutter's session is made here if need be. Without
    // a session the device is still made: its events are dropped until one is made again, and
    // the window says why.
    session.with(true, [](RemoteDesktop&) { return true; });
    return std::make_unique<SessionPointer>(session, keys);
}

}  // namespace tovarek::platform::remote_desktop
