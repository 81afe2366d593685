#include <algorithm>
#include <cstdlib>
#include <utility>

#include "input/actions.h"
#include "input/keys.h"
#include "input/motion.h"

namespace tovarek {
namespace {

platform::Button platform_button(MouseButton button) {
    switch (button) {
    case MouseButton::left: return platform::Button::left;
    case MouseButton::right: return platform::Button::right;
    case MouseButton::middle: return platform::Button::middle;
    }
    return platform::Button::left;
}

}  // namespace

void perform(InputWorker& worker, const ClientMessage::PointerMove& message) {
    const auto step = pointer_step(worker.pointer_velocity, worker.pointer_remainder, message.dx, message.dy);
    if ((step.dx != 0 || step.dy != 0) && worker.device) {
        worker.device->move_by(step.dx, step.dy);
    }
}

void perform(InputWorker& worker, const ClientMessage::Scroll& message) {
    const auto step = scroll_step(worker.scroll_remainder, message.dx, message.dy);
    if (!worker.device) return;
    if (step.x != 0) worker.device->scroll(platform::ScrollAxis::horizontal, step.x);
    // The wheel's sign is the reverse of the phone's y: a positive dy posts a positive first wheel.
    if (step.y != 0) worker.device->scroll(platform::ScrollAxis::vertical, negate_saturating(step.y));
}

void perform(InputWorker& worker, const ClientMessage::Zoom& message) {
    const std::int64_t steps = zoom_step(worker.zoom_remainder, message.delta);
    const auto count = std::min<std::int64_t>(std::llabs(steps), max_zoom_steps);
    const KeyAction zoom = zoom_keys(steps);
    // A failing step does not stop the others.
    for (std::int64_t i = 0; i < count; ++i) (void)perform_key_action(worker, zoom);
}

void perform(InputWorker& worker, const ClientMessage::MouseButton& message) {
    if (!worker.device) return;
    const auto button = platform_button(message.button);
    switch (message.action) {
    case MouseAction::down:
        worker.device->press(button);
        worker.held_buttons[static_cast<std::size_t>(button)] = true;
        break;
    case MouseAction::up:
        worker.device->release(button);
        worker.held_buttons[static_cast<std::size_t>(button)] = false;
        break;
    case MouseAction::click:
        worker.device->click(button);
        worker.held_buttons[static_cast<std::size_t>(button)] = false;
        break;
    }
}

void release_held_buttons(InputWorker& worker) {
    if (!worker.device) return;
    for (const auto button : {platform::Button::left, platform::Button::middle, platform::Button::right}) {
        if (!std::exchange(worker.held_buttons[static_cast<std::size_t>(button)], false)) continue;
        worker.device->release(button);
    }
}

}  // namespace tovarek
