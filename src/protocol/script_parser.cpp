#include "protocol/script_parser.h"

#include <charconv>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/utf8.h"

namespace tovarek {
namespace {

// What is left of the script while it is read from the front.
struct Cursor {
    std::string_view rest;

    bool take(std::string_view word) {
        if (!rest.starts_with(word)) return false;
        rest.remove_prefix(word.size());
        return true;
    }
    bool take(char c) { return take(std::string_view(&c, 1)); }
};

// Whether valid UTF-8 holds a control character that no key types.
bool holds_keyless_control(std::string_view text) {
    for (std::string_view rest = text; !rest.empty();) {
        const DecodedCodePoint next = decode_next(rest);
        if (no_key_types(next.code_point)) return true;
        rest.remove_prefix(next.length);
    }
    return false;
}

// Reads `"..."`: only the escape character before itself or a quote is an escape; line
// breaks and tabs stand raw inside, other control characters not at all (no key types them).
Result<std::string> take_literal(Cursor& cursor) {
    using namespace script_words;
    if (!cursor.take(quote)) return Error{"expected a string literal after keystroke"};
    std::string text;
    std::string_view& rest = cursor.rest;
    while (!rest.empty()) {
        const char c = rest[0];
        if (c == quote) {
            rest.remove_prefix(1);
            if (holds_keyless_control(text)) return Error{"control character in string literal"};
            return text;
        }
        if (c == escape) {
            if (rest.size() < 2 || (rest[1] != escape && rest[1] != quote)) {
                return Error{"unknown escape in string literal"};
            }
            text += rest[1];
            rest.remove_prefix(2);
            continue;
        }
        text += c;
        rest.remove_prefix(1);
    }
    return Error{"unterminated string literal"};
}

// Reads a decimal key code: digits only, within 32 bits.
std::optional<MacKeyCode> take_key_code(Cursor& cursor) {
    const char* begin = cursor.rest.data();
    const char* end = begin + cursor.rest.size();
    if (begin == end || *begin < '0' || *begin > '9') return std::nullopt;
    std::int32_t code = 0;
    const auto [stop, status] = std::from_chars(begin, end, code);
    if (status != std::errc()) return std::nullopt;
    cursor.rest.remove_prefix(static_cast<std::size_t>(stop - begin));
    return static_cast<MacKeyCode>(code);
}

// Reads an optional using clause and then requires the end of the script.
Result<Modifiers> take_using_and_end(Cursor& cursor) {
    using namespace script_words;
    Modifiers modifiers;
    if (cursor.rest.empty()) return modifiers;
    if (!cursor.take(using_open)) return Error{"unexpected text after the command"};
    for (;;) {
        bool known = false;
        for (const auto& [modifier, word] : modifier_words) {
            if (cursor.take(word)) {
                modifiers.push_back(modifier);
                known = true;
                break;
            }
        }
        if (!known) return Error{"unknown modifier in using list"};
        if (cursor.take(using_close)) break;
        if (!cursor.take(using_separator)) return Error{"malformed using list"};
    }
    if (!cursor.rest.empty()) return Error{"unexpected text after the using list"};
    return modifiers;
}

}  // namespace

Result<Script> parse_script(std::string_view script) {
    using namespace script_words;
    if (script.size() > max_script_bytes) return Error{"script too long"};
    if (!is_valid_utf8(script)) return Error{"script is not valid UTF-8"};
    for (const auto& [volume, text] : volume_scripts) {
        if (script == text) return Script{volume};
    }

    Cursor cursor{script};
    if (!cursor.take(tell)) return Error{"unsupported script"};
    if (cursor.take(key_code)) {
        const auto code = take_key_code(cursor);
        if (!code) return Error{"expected a key code number"};
        auto modifiers = take_using_and_end(cursor);
        if (!modifiers) return modifiers.error();
        return Script{KeyAction{*code, std::move(*modifiers)}};
    }
    if (cursor.take(keystroke)) {
        auto text = take_literal(cursor);
        if (!text) return text.error();
        auto modifiers = take_using_and_end(cursor);
        if (!modifiers) return modifiers.error();
        return Script{KeyAction{std::move(*text), std::move(*modifiers)}};
    }
    return Error{"unsupported System Events command"};
}

}  // namespace tovarek
