#include "input/applescript.h"

#include "core/process.h"
#include "core/utf8.h"

namespace tovarek {

std::string applescript_escape(std::string_view text) {
    // One pass does both steps at once: a quote's new backslash is never doubled.
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '"') {
            out += "\\\"";
        } else {
            out += c;
        }
    }
    return out;
}

std::string using_clause(const ModifierList& modifiers) {
    if (modifiers.empty()) return {};
    std::string out = " using {";
    for (std::size_t i = 0; i < modifiers.size(); ++i) {
        if (i > 0) out += ", ";
        out += modifiers[i];
    }
    out += "}";
    return out;
}

std::string key_code_script(std::int32_t code, const ModifierList& modifiers) {
    return "tell application \"System Events\" to key code " + std::to_string(code) + using_clause(modifiers);
}

std::string keystroke_script(std::string_view text, const ModifierList& modifiers) {
    return "tell application \"System Events\" to keystroke \"" + applescript_escape(text) + "\"" +
           using_clause(modifiers);
}

std::optional<std::string> run_osascript(const std::string& script) {
    // The script is one argument of its own: no shell ever reads it.
    const auto output = run_child({"osascript", "-e", script}, ChildStreams::capture_output);
    if (!output) return std::nullopt;
    return decode_utf8_lossy(*output);
}

void run_macos_shortcut(std::int32_t code, const ModifierList& modifiers) {
    static_cast<void>(run_child({"osascript", "-e", key_code_script(code, modifiers)}, ChildStreams::inherit));
}

bool run_macos_shortcut_checked(std::int32_t code, const ModifierList& modifiers) {
    return run_child({"osascript", "-e", key_code_script(code, modifiers)}, ChildStreams::inherit).ok();
}

}  // namespace tovarek
