#include <algorithm>
#include <cstdlib>
#include <utility>

#include "core/log.h"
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

namespace {

// Holds exactly the modifiers wanted. A device that cannot hold them still gets the button: the
// click the user asked for, as before the page had modifiers for clicks.
void hold(InputWorker& worker, const Modifiers& wanted) {
    if (const auto held = worker.device->hold_modifiers(wanted); !held) {
        log_error("buttons: modifiers not held: " + held.error().message);
    }
}

Modifiers with(Modifiers held, const Modifiers& more) {
    for (const Modifier modifier : more) {
        if (std::find(held.begin(), held.end(), modifier) == held.end()) held.push_back(modifier);
    }
    return held;
}

void release_held_modifiers(InputWorker& worker) {
    if (worker.held_modifiers.empty()) return;
    worker.held_modifiers.clear();
    hold(worker, {});
}

}  // namespace

void perform(InputWorker& worker, const ClientMessage::MouseButton& message) {
    if (!worker.device) return;
    const auto button = platform_button(message.button);
    const Modifiers modifiers = modifiers_named(message.modifiers);
    switch (message.action) {
    case MouseAction::down:
        if (!modifiers.empty()) {
            worker.held_modifiers = with(worker.held_modifiers, modifiers);
            hold(worker, worker.held_modifiers);
        }
        worker.device->press(button);
        worker.held_buttons[static_cast<std::size_t>(button)] = true;
        break;
    case MouseAction::up:
        worker.device->release(button);
        worker.held_buttons[static_cast<std::size_t>(button)] = false;
        if (std::none_of(worker.held_buttons.begin(), worker.held_buttons.end(), [](bool held) { return held; })) {
            release_held_modifiers(worker);
        }
        break;
    case MouseAction::click:
        // Pressed in order, released in reverse: the modifiers of a held press stay down.
        if (!modifiers.empty()) hold(worker, with(worker.held_modifiers, modifiers));
        worker.device->click(button);
        worker.held_buttons[static_cast<std::size_t>(button)] = false;
        if (!modifiers.empty()) hold(worker, worker.held_modifiers);
        break;
    }
}

void release_held_buttons(InputWorker& worker) {
    if (!worker.device) return;
    for (const auto button : {platform::Button::left, platform::Button::middle, platform::Button::right}) {
        if (!std::exchange(worker.held_buttons[static_cast<std::size_t>(button)], false)) continue;
        worker.device->release(button);
    }
    release_held_modifiers(worker);
}

}  // namespace tovarek
