#include "input/keys.h"

#include <array>
#include <utility>

#include "input/actions.h"

namespace tovarek {

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::optional<std::int32_t> macos_key_code(std::string_view name) {
    // "+" and "_" share their keys with "=" and "-"; no shift is added for them.
    static constexpr std::array<std::pair<std::string_view, std::int32_t>, 15> table{{
        {"up", 126},
        {"down", 125},
        {"left", 123},
        {"right", 124},
        {"tab", 48},
        {"esc", 53},
        {"escape", 53},
        {"enter", 36},
        {"return", 36},
        {"space", 49},
        {"backspace", 51},
        {"=", 24},
        {"+", 24},
        {"-", 27},
        {"_", 27},
    }};
    for (const auto& [key, code] : table) {
        if (key == name) return code;
    }
    return std::nullopt;
}

bool press_macos_key(std::string_view key, const ModifierList& modifiers) {
    const auto lower = ascii_lower(key);
    if (const auto code = macos_key_code(lower)) return run_macos_shortcut_checked(*code, modifiers);
    if (lower.size() == 1) return run_osascript(keystroke_script(lower, modifiers)).has_value();
    return false;
}

bool send_macos_key_tap(std::string_view key) { return press_macos_key(key, {}); }

void perform(InputWorker&, const ClientMessage::KeyTap& message) { send_macos_key_tap(message.key); }

}  // namespace tovarek
