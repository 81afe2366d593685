// Linux (GNOME and the portal): each worker's pointer, posted through the shared remote-desktop
// session.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "platform/gnome/keys.h"
#include "platform/gnome/service.h"
#include "platform/linux/backend.h"

namespace tovarek::platform::gnome {
namespace {

// The same cap as the other routes: at most 1000 wheel steps per call.
constexpr std::int32_t max_wheel_steps = 1000;

// One worker's view of the session: which buttons this phone holds, so that they are released
// when it goes. The desktop counts double clicks itself from the press times.
class SessionPointer final : public InputDevice {
public:
    explicit SessionPointer(Service service) : service_(service) {}

    // Each motion is its own message on the bus, sent at once: nothing waits in a buffer.
    void move_by(std::int32_t dx, std::int32_t dy) override {
        with_session(service_, false, [&](RemoteDesktop& s) { return s.motion(dx, dy); });
    }

    void flush() override {}

    // Positive n scrolls down (right), as the X11 backend's buttons 5 (7).
    void scroll(bool vertical, std::int32_t n) override {
        if (n == 0) return;
        const std::int32_t steps = std::clamp(n, -max_wheel_steps, max_wheel_steps);
        with_session(service_, false, [&](RemoteDesktop& s) { return s.scroll(vertical, steps); });
    }

    void press(Button button) override {
        if (with_session(service_, false, [&](RemoteDesktop& s) { return s.button(evdev_button(button), true); })) {
            held_[static_cast<std::size_t>(button)] = true;
        }
    }

    void release(Button button) override {
        with_session(service_, false, [&](RemoteDesktop& s) { return s.button(evdev_button(button), false); });
        held_[static_cast<std::size_t>(button)] = false;
    }

    void click(Button button) override {
        with_session(service_, false, [&](RemoteDesktop& s) {
            return s.button(evdev_button(button), true) && s.button(evdev_button(button), false);
        });
        held_[static_cast<std::size_t>(button)] = false;
    }

    void release_held() override {
        for (const Button button : {Button::left, Button::middle, Button::right}) {
            if (held_[static_cast<std::size_t>(button)]) release(button);
        }
    }

    // Keys go through the same session as the pointer, as keysyms of the desktop's layout.
    Result<void> key(MacKeyCode key, const Modifiers& modifiers) override {
        return perform_key_action(service_, KeyAction{key, modifiers});
    }

    Result<void> text(std::string_view text, const Modifiers& modifiers) override {
        return perform_key_action(service_, KeyAction{std::string(text), modifiers});
    }

    Result<void> delete_backward(std::uint64_t count) override { return gnome::delete_backward(service_, count); }

private:
    Service service_;
    std::array<bool, 3> held_{};
};

}  // namespace

InputDevicePtr open_input(Service service) {
    // A new phone may bring the portal's dialog; mutter's session is made here if need be. Without
    // a session the device is still made: its events are dropped until one is made again, and
    // the window says why.
    with_session(service, true, [](RemoteDesktop&) { return true; });
    return InputDevicePtr(new SessionPointer(service));
}

}  // namespace tovarek::platform::gnome
