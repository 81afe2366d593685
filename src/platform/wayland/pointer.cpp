// Linux (Wayland): the pointer through the wlroots virtual pointer.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/evdev/buttons.h"
#include "platform/wayland/connection.h"
#include "platform/wayland/input.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace tovarek::platform::wayland {
namespace {

// The same caps as on X11: motion in 16-bit steps, at most 1000 wheel steps per call.
constexpr std::int64_t max_wheel_steps = 1000;
// The axis length one wheel step stands for, as a mouse wheel reports it.
constexpr int axis_per_step = 15;

int clamp_motion(std::int32_t value) {
    return std::clamp<std::int32_t>(value, std::numeric_limits<std::int16_t>::min(),
                                    std::numeric_limits<std::int16_t>::max());
}

// One connection and one virtual pointer per worker. The device lives as long as the worker:
// one made and dropped at once would lose its events before applications had seen the new
// device. Only its worker's thread uses it, and the worker releases what it holds and closes it
// before the agent exits (the compositor would not release a button a vanished client held).
// Wayland clients count double clicks themselves from the press times.
class VirtualPointer final : public InputDevice {
public:
    VirtualPointer(std::unique_ptr<Connection> connection, zwlr_virtual_pointer_v1* pointer, KeyboardService& keys)
        : connection_(std::move(connection)), pointer_(pointer), keys_(keys) {}

    ~VirtualPointer() override {
        // The worker lets its modifiers go first; this covers every other way out.
        (void)keys_.hold(this, {});
        zwlr_virtual_pointer_v1_destroy(pointer_);
        connection_->roundtrip(1000ms);
    }

    void move_by(std::int32_t dx, std::int32_t dy) override {
        // Relative motion in compositor space, not accelerated, like XTest's.
        zwlr_virtual_pointer_v1_motion(pointer_, Connection::now_ms(), wl_fixed_from_int(clamp_motion(dx)),
                                       wl_fixed_from_int(clamp_motion(dy)));
        zwlr_virtual_pointer_v1_frame(pointer_);
        // Left in the connection's buffer for flush(), so that a batch of motions goes out in one
        // write; but never so many that the buffer fills, which libwayland would then flush by
        // itself and treat a full socket as a broken connection.
        if (++unsent_motions_ >= max_unsent_motions) send();
    }

    void flush() override {
        if (unsent_motions_ > 0) send();
    }

    // Positive n scrolls down (right), as the X11 backend's buttons 5 (7); Wayland's axis
    // values grow downwards (rightwards) too.
    void scroll(ScrollAxis axis, std::int32_t n) override {
        if (n == 0) return;
        const auto steps = static_cast<std::int32_t>(std::clamp<std::int64_t>(n, -max_wheel_steps, max_wheel_steps));
        const std::uint32_t wl_axis =
            axis == ScrollAxis::vertical ? WL_POINTER_AXIS_VERTICAL_SCROLL : WL_POINTER_AXIS_HORIZONTAL_SCROLL;
        zwlr_virtual_pointer_v1_axis_source(pointer_, WL_POINTER_AXIS_SOURCE_WHEEL);
        zwlr_virtual_pointer_v1_axis_discrete(pointer_, Connection::now_ms(), wl_axis,
                                              wl_fixed_from_int(steps * axis_per_step), steps);
        zwlr_virtual_pointer_v1_frame(pointer_);
        send();
    }

    void press(Button button) override {
        post_button(button, WL_POINTER_BUTTON_STATE_PRESSED);
        send();
    }

    void release(Button button) override {
        post_button(button, WL_POINTER_BUTTON_STATE_RELEASED);
        send();
    }

    void click(Button button) override {
        post_button(button, WL_POINTER_BUTTON_STATE_PRESSED);
        post_button(button, WL_POINTER_BUTTON_STATE_RELEASED);
        send();
    }

    // The keyboard's media keys become key-code actions: their keysyms, typed like any other key.
    bool post_media_key(MediaKey) override { return false; }

    // Keys go through the agent's one virtual keyboard, not this pointer's connection.
    Result<void> post_key(MacKeyCode key, const Modifiers& modifiers) override {
        return keys_.perform(KeyAction{key, modifiers});
    }
    Result<void> type_text(std::string_view text, const Modifiers& modifiers) override {
        return keys_.perform(KeyAction{std::string(text), modifiers});
    }
    Result<void> delete_backward(std::uint64_t count) override {
        for (std::uint64_t i = 0; i < count; ++i) {
            TRY(keys_.perform(KeyAction{MacKeyCode::backspace, {}}));
        }
        return {};
    }

    // Held on the shared keyboard, whose modifier state the compositor gives this pointer's clicks.
    // The compositor reads each connection on its own: the buttons sent so far are taken before
    // the keyboard's modifiers change (and hold waits until the change is taken before the next).
    Result<void> hold_modifiers(const Modifiers& modifiers) override {
        flush();
        connection_->roundtrip();
        return keys_.hold(this, modifiers);
    }

private:
    void post_button(Button button, std::uint32_t state) {
        zwlr_virtual_pointer_v1_button(pointer_, Connection::now_ms(), evdev_button(button), state);
        zwlr_virtual_pointer_v1_frame(pointer_);
    }

    // Sends what is buffered, motion first, and reads what the compositor sent.
    void send() {
        connection_->flush();
        connection_->pump();
        unsent_motions_ = 0;
    }

    // A motion and its frame take 28 bytes of libwayland's 4096-byte buffer.
    static constexpr int max_unsent_motions = 64;

    std::unique_ptr<Connection> connection_;
    zwlr_virtual_pointer_v1* pointer_;
    KeyboardService& keys_;
    int unsent_motions_ = 0;
};

}  // namespace

InputDevicePtr open_input(KeyboardService& keys) {
    auto connection = Connection::open();
    if (!connection || connection->pointer_manager() == nullptr) return nullptr;
    auto* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(connection->pointer_manager(),
                                                                          connection->seat());
    // The compositor has made the device before the first event is sent.
    if (!connection->roundtrip()) {
        zwlr_virtual_pointer_v1_destroy(pointer);
        return nullptr;
    }
    return std::make_unique<VirtualPointer>(std::move(connection), pointer, keys);
}

}  // namespace tovarek::platform::wayland
