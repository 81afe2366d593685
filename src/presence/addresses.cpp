#include "presence/addresses.h"

#include <set>

#include "core/utf8.h"

namespace tovarek {
namespace {

// Byte length of the Unicode white-space character at the start of valid UTF-8, or 0.
std::size_t white_space_length(std::string_view s) {
    if (s.empty()) return 0;
    const auto next = decode_next(s);
    return next.valid && is_white_space(next.code_point) ? next.length : 0;
}

// The second white-space-separated word of s, if any.
std::optional<std::string_view> second_word(std::string_view s) {
    s = trim_leading_white_space(s);
    while (!s.empty() && white_space_length(s) == 0) s.remove_prefix(1);
    s = trim_leading_white_space(s);
    if (s.empty()) return std::nullopt;
    std::size_t end = 0;
    while (end < s.size() && white_space_length(s.substr(end)) == 0) ++end;
    return s.substr(0, end);
}

}  // namespace

std::vector<std::string> parse_ifconfig_output(std::string_view output) {
    const std::string text = decode_utf8_lossy(output);
    std::string_view rest = text;
    std::set<std::string> found;  // std::string compares bytewise: ascending byte order
    while (!rest.empty()) {
        const std::size_t newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
        if (newline != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);

        line = trim_leading_white_space(line);
        if (!line.starts_with("inet ")) continue;
        const auto word = second_word(line);
        if (!word || *word == "127.0.0.1") continue;
        found.emplace(*word);
    }
    return {found.begin(), found.end()};
}

}  // namespace tovarek
