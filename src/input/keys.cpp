#include "input/keys.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>
#include <variant>

#include "core/log.h"
#include "core/utf8.h"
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
    // "+" and "_" share their keys with "=" and "-"; no shift is added for them. "delete" is no
    // name: on a Mac it labels the backspace key, so a phone sending it must not erase forwards.
    // The page's Del key sends a name the phone app never does.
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
        {"forward_delete", MacKeyCode::forward_delete},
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
    // The phone app's Command names stay the Mac's Command (Control elsewhere); "super" is the key
    // of that name on every system.
    if (name == "cmd" || name == "meta" || name == "command") return Modifier::command;
    if (name == "super") return Modifier::super;
    if (name == "alt" || name == "option") return Modifier::option;
    if (name == "ctrl" || name == "control") return Modifier::control;
    if (name == "shift") return Modifier::shift;
    return std::nullopt;
}

Modifiers modifiers_named(const std::vector<std::string>& names) {
    Modifiers modifiers;
    for (const auto& name : names) {
        const auto modifier = modifier_named(ascii_lower(name));
        if (modifier && std::find(modifiers.begin(), modifiers.end(), *modifier) == modifiers.end()) {
            modifiers.push_back(*modifier);
        }
    }
    return modifiers;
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

namespace {

// Every system's planner leaves out the control characters that no key types and types the
// rest; the log names each one once per connection.
void name_left_out(InputWorker& worker, std::string_view text) {
    std::string named;
    for (std::string_view rest = text; !rest.empty();) {
        const DecodedCodePoint next = decode_next(rest);
        rest.remove_prefix(next.length);
        const char32_t c = next.code_point;
        if (!next.valid || !no_key_types(c) || worker.left_out_named.find(c) != std::u32string::npos) continue;
        worker.left_out_named += c;
        std::array<char, 16> name{};
        std::snprintf(name.data(), name.size(), " U+%04X", static_cast<unsigned>(c));
        named += name.data();
    }
    if (!named.empty()) log_error("keys: no key types" + named + "; left out of the text");
}

}  // namespace

Result<void> perform_key_action(InputWorker& worker, const KeyAction& action) {
    if (!worker.device) return Error{"no input device"};
    if (const auto* code = std::get_if<MacKeyCode>(&action.key)) {
        return worker.device->post_key(*code, action.modifiers);
    }
    const std::string& text = std::get<std::string>(action.key);
    name_left_out(worker, text);
    return worker.device->type_text(text, action.modifiers);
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
