#include "core/phone_names.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

#include "core/phone_book_format.h"
#include "core/utf8.h"

namespace tovarek {
namespace {

// More phones of one name than this are left with the name as it is.
constexpr std::uint32_t max_number = 999;

// name with " n" after it, name cut so that the whole stays within max_name_characters.
std::string numbered(std::string_view name, std::uint32_t n) {
    const std::string suffix = " " + std::to_string(n);
    std::size_t bytes = 0;
    for (std::size_t taken = 0; taken + suffix.size() < max_name_characters && bytes < name.size(); ++taken) {
        bytes += decode_next(name.substr(bytes)).length;
    }
    return std::string(name.substr(0, bytes)) + suffix;
}

// The n of a name that ends in " n" (n from 2, no leading zero), or 0.
std::uint32_t number_of(std::string_view name) {
    const auto space = name.rfind(' ');
    if (space == std::string_view::npos || space + 1 == name.size() || name[space + 1] == '0') return 0;
    std::uint32_t n = 0;
    const char* first = name.data() + space + 1;
    const char* last = name.data() + name.size();
    const auto [end, ec] = std::from_chars(first, last, n);
    if (ec != std::errc() || end != last || n < 2 || n > max_number) return 0;
    return n;
}

}  // namespace

bool named_after(std::string_view name, std::string_view wanted) {
    const std::string base = cut_name(wanted);
    if (name == base) return true;
    const std::uint32_t n = number_of(name);
    return n != 0 && name == numbered(base, n);
}

std::string distinct_name(std::string_view wanted, std::optional<std::string_view> own,
                          const std::vector<std::string>& others) {
    const auto taken = [&others](std::string_view name) {
        return std::find(others.begin(), others.end(), name) != others.end();
    };
    const std::string base = cut_name(wanted);
    if (own && named_after(*own, base) && !taken(*own)) return std::string(*own);
    if (!taken(base)) return base;
    for (std::uint32_t n = 2; n <= max_number; ++n) {
        std::string name = numbered(base, n);
        if (!taken(name)) return name;
    }
    return base;
}

}  // namespace tovarek
