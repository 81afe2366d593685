#include "protocol/script_writer.h"

#include <cstdint>
#include <variant>

namespace tovarek {

std::string applescript_escape(std::string_view text) {
    // One pass does both steps at once: a quote's new backslash is never doubled.
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == script_words::escape || c == script_words::quote) out += script_words::escape;
        out += c;
    }
    return out;
}

std::string using_clause(const Modifiers& modifiers) {
    if (modifiers.empty()) return {};
    std::string out(script_words::using_open);
    for (std::size_t i = 0; i < modifiers.size(); ++i) {
        if (i > 0) out += script_words::using_separator;
        out += modifier_word(modifiers[i]);
    }
    out += script_words::using_close;
    return out;
}

std::string script_text(const KeyAction& action) {
    std::string out(script_words::tell);
    if (const auto* code = std::get_if<MacKeyCode>(&action.key)) {
        out += script_words::key_code;
        out += std::to_string(static_cast<std::int32_t>(*code));
    } else {
        out += script_words::keystroke;
        out += script_words::quote;
        out += applescript_escape(std::get<std::string>(action.key));
        out += script_words::quote;
    }
    out += using_clause(action.modifiers);
    return out;
}

}  // namespace tovarek
