#include "osascript/script.h"

#include <array>
#include <charconv>
#include <limits>
#include <utility>

#include "core/utf8.h"

namespace tovarek::helper {
namespace {

constexpr std::string_view tell_prefix = "tell application \"System Events\" to ";

constexpr std::array<std::pair<std::string_view, VolumeCommand>, 3> volume_scripts{{
    {"output muted of (get volume settings)", VolumeCommand::query_muted},
    {"set volume with output muted", VolumeCommand::mute},
    {"set volume without output muted", VolumeCommand::unmute},
}};

constexpr std::array<std::pair<std::string_view, ModifierWord>, 5> modifier_words{{
    {"command down", ModifierWord::command},
    {"control down", ModifierWord::control},
    {"option down", ModifierWord::option},
    {"shift down", ModifierWord::shift},
    {"fn down", ModifierWord::fn},
}};

// What is left of the script while it is read from the front.
struct Cursor {
    std::string_view rest;

    bool take(std::string_view word) {
        if (!rest.starts_with(word)) return false;
        rest.remove_prefix(word.size());
        return true;
    }
};

ParsedScript refuse(std::string why) { return ParsedScript{std::nullopt, std::move(why)}; }

// Decodes one code point of text already known to be valid UTF-8.
char32_t next_code_point(std::string_view& text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t value = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    text.remove_prefix(length);
    return value;
}

// Reads `"..."`: only \\ and \" are escapes; line breaks and tabs stand raw inside.
std::optional<std::u32string> take_literal(Cursor& cursor, std::string& error) {
    if (!cursor.take("\"")) {
        error = "expected a string literal after keystroke";
        return std::nullopt;
    }
    std::u32string text;
    std::string_view& rest = cursor.rest;
    while (!rest.empty()) {
        if (rest[0] == '"') {
            rest.remove_prefix(1);
            return text;
        }
        if (rest[0] == '\\') {
            if (rest.size() < 2 || (rest[1] != '\\' && rest[1] != '"')) {
                error = "unknown escape in string literal";
                return std::nullopt;
            }
            text.push_back(static_cast<unsigned char>(rest[1]));
            rest.remove_prefix(2);
            continue;
        }
        text.push_back(next_code_point(rest));
    }
    error = "unterminated string literal";
    return std::nullopt;
}

// Reads a decimal key code: digits only, within 32 bits.
std::optional<std::int32_t> take_key_code(Cursor& cursor) {
    const char* begin = cursor.rest.data();
    const char* end = begin + cursor.rest.size();
    if (begin == end || *begin < '0' || *begin > '9') return std::nullopt;
    std::int32_t code = 0;
    const auto [stop, status] = std::from_chars(begin, end, code);
    if (status != std::errc()) return std::nullopt;
    cursor.rest.remove_prefix(static_cast<std::size_t>(stop - begin));
    return code;
}

// Reads an optional ` using {word, word}` and then requires the end of the script.
std::optional<std::vector<ModifierWord>> take_using_and_end(Cursor& cursor, std::string& error) {
    std::vector<ModifierWord> words;
    if (cursor.rest.empty()) return words;
    if (!cursor.take(" using {")) {
        error = "unexpected text after the command";
        return std::nullopt;
    }
    for (;;) {
        bool known = false;
        for (const auto& [text, word] : modifier_words) {
            if (cursor.take(text)) {
                words.push_back(word);
                known = true;
                break;
            }
        }
        if (!known) {
            error = "unknown modifier in using list";
            return std::nullopt;
        }
        if (cursor.take("}")) break;
        if (!cursor.take(", ")) {
            error = "malformed using list";
            return std::nullopt;
        }
    }
    if (!cursor.rest.empty()) {
        error = "unexpected text after the using list";
        return std::nullopt;
    }
    return words;
}

}  // namespace

ParsedScript parse_script(std::string_view script) {
    if (script.size() > max_script_bytes) return refuse("script too long");
    if (!is_valid_utf8(script)) return refuse("script is not valid UTF-8");
    for (const auto& [text, command] : volume_scripts) {
        if (script == text) return ParsedScript{Command{command}, {}};
    }

    Cursor cursor{script};
    if (!cursor.take(tell_prefix)) return refuse("unsupported script");
    std::string error;
    if (cursor.take("key code ")) {
        const auto code = take_key_code(cursor);
        if (!code) return refuse("expected a key code number");
        auto modifiers = take_using_and_end(cursor, error);
        if (!modifiers) return refuse(error);
        return ParsedScript{Command{KeyCodeCommand{*code, std::move(*modifiers)}}, {}};
    }
    if (cursor.take("keystroke ")) {
        auto text = take_literal(cursor, error);
        if (!text) return refuse(error);
        auto modifiers = take_using_and_end(cursor, error);
        if (!modifiers) return refuse(error);
        return ParsedScript{Command{KeystrokeCommand{std::move(*text), std::move(*modifiers)}}, {}};
    }
    return refuse("unsupported System Events command");
}

}  // namespace tovarek::helper
