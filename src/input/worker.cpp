#include "input/worker.h"

#include <type_traits>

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

void InputWorker::handle(const ClientMessage& message) {
    std::visit(
        [this](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, ClientMessage::MouseButton>) {
                const auto button = platform_button(m.button);
                switch (m.action) {
                case MouseAction::down: platform::press_button(*input, button); break;
                case MouseAction::up: platform::release_button(*input, button); break;
                case MouseAction::click: platform::click_button(*input, button); break;
                }
            }
            // Hello: already answered by the connection handler. Other kinds: not yet performed.
        },
        message.kind);
}

void InputWorker::shortcut(const std::vector<std::string>&) {}

}  // namespace tovarek
