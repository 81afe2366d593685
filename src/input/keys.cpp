#include "input/keys.h"

#include <array>
#include <utility>
#include <variant>

#include "input/actions.h"
#include "platform/input_device.h"

namespace tovarek {

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::optional<MacKeyCode> macos_key_code(std::string_view name) {
    // "+" and "_" share their keys with "=" and "-"; no shift is added for them.
    static constexpr std::array<std::pair<std::string_view, MacKeyCode>, 16> table{{
        {"up", MacKeyCode::up},
        {"down", MacKeyCode::down},
        {"left", MacKeyCode::left},
        {"right", MacKeyCode::right},
        {"tab", MacKeyCode::tab},
        {"esc", MacKeyCode::escape},
        {"escape", MacKeyCode::escape},
        {"enter", MacKeyCode::return_key},
        {"return", MacKeyCode::return_key},
        {"space", MacKeyCode::space},
        {"backspace", MacKeyCode::backspace},
        {"delete", MacKeyCode::forward_delete},
        {"=", MacKeyCode::equal},
        {"+", MacKeyCode::equal},
        {"-", MacKeyCode::minus},
        {"_", MacKeyCode::minus},
    }};
    for (const auto& [key, code] : table) {
        if (key == name) return code;
    }
    return std::nullopt;
}

std::optional<Modifier> modifier_named(std::string_view name) {
    if (name == "cmd" || name == "meta" || name == "super" || name == "command") return Modifier::command;
    if (name == "alt" || name == "option") return Modifier::option;
    if (name == "ctrl" || name == "control") return Modifier::control;
    if (name == "shift") return Modifier::shift;
    return std::nullopt;
}

std::optional<KeyAction> key_action(std::string_view key, Modifiers modifiers) {
    const auto lower = ascii_lower(key);
    if (const auto code = macos_key_code(lower)) return KeyAction{*code, std::move(modifiers)};
    if (lower.size() == 1) return KeyAction{lower, std::move(modifiers)};
    return std::nullopt;
}

std::optional<KeyAction> shortcut_action(const std::vector<std::string>& keys) {
    Modifiers modifiers;
    const std::string* main = nullptr;
    for (const auto& key : keys) {
        if (const auto modifier = modifier_named(ascii_lower(key))) {
            modifiers.push_back(*modifier);
        } else {
            main = &key;  // the last key that is not a modifier wins
        }
    }
    if (main == nullptr) return std::nullopt;
    return key_action(*main, std::move(modifiers));
}

KeyAction zoom_keys(std::int64_t step) {
    return platform::zoom_shortcut(step > 0 ? platform::Zoom::in : platform::Zoom::out);
}

Result<void> perform_key_action(InputWorker& worker, const KeyAction& action) {
    if (!worker.device) return Error{"no input device"};
    if (const auto* code = std::get_if<MacKeyCode>(&action.key)) {
        return worker.device->post_key(*code, action.modifiers);
    }
    return worker.device->type_text(std::get<std::string>(action.key), action.modifiers);
}

Result<void> send_macos_key_tap(InputWorker& worker, std::string_view key) {
    const auto action = key_action(key, {});
    if (!action) return Error{"no key is named \"" + std::string(key) + "\""};
    return perform_key_action(worker, *action);
}

void perform(InputWorker& worker, const ClientMessage::KeyTap& message) {
    (void)send_macos_key_tap(worker, message.key);  // a failed tap is dropped
}

void perform(InputWorker& worker, const ClientMessage::Shortcut& message) {
    if (const auto action = shortcut_action(message.keys)) (void)perform_key_action(worker, *action);
}

}  // namespace tovarek
