#include <optional>
#include <string>
#include <string_view>

#include "input/actions.h"
#include "input/keys.h"

namespace tovarek {
namespace {

// The System Events word for a lowered modifier name, or nothing for any other key.
std::optional<std::string> modifier_for(std::string_view name) {
    if (name == "cmd" || name == "meta" || name == "super" || name == "command") return "command down";
    if (name == "alt" || name == "option") return "option down";
    if (name == "ctrl" || name == "control") return "control down";
    if (name == "shift") return "shift down";
    return std::nullopt;
}

}  // namespace

void InputWorker::shortcut(const std::vector<std::string>& keys) {
    ModifierList modifiers;
    const std::string* main = nullptr;
    for (const auto& key : keys) {
        if (auto word = modifier_for(ascii_lower(key))) {
            modifiers.push_back(std::move(*word));
        } else {
            main = &key;  // the last key that is not a modifier wins
        }
    }
    if (main != nullptr) press_macos_key(*main, modifiers);
}

void perform(InputWorker& worker, const ClientMessage::Shortcut& message) { worker.shortcut(message.keys); }

}  // namespace tovarek
