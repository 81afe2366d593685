/*
 * Turns the remembered phones into the file's text and back. The text is a fixed first line, then
 * one newline-ended line per phone with tab-separated fields: a key line holds id, key, last seen,
 * address and name, and an address line holds address, last seen and name. Only names go through
 * escape; ids, keys and addresses are written as they are. parse_phone_book rejects the whole text
 * on any bad line or on too many phones.
 */
#include "core/phone_book_format.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <system_error>

#include "core/crypto.h"
#include "core/utf8.h"

namespace tovarek {
namespace {

constexpr std::string_view first_line = "tovarek phones 1";

// Only lowercase digits pass, and exactly digits of them: an id of 32 digits with one uppercase
// letter is refused.
bool is_hex(std::string_view s, std::size_t digits) {
    return s.size() == digits && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Names may hold any byte; the ones that would break a line or a field are written %XX.
std::string escape(std::string_view s) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : s) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes (tab and newline among them), DEL and the percent sign itself become %XX,
        // so that a percent always starts an escape: "a\tb%" is written "a%09b%25".
        if (byte < 0x20 || byte == 0x7F || c == '%') {
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto byte = static_cast<unsigned char>(s[i]);
        // escape never writes a raw control byte, so one here marks the text as damaged.
        if (byte < 0x20 || byte == 0x7F) return std::nullopt;
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // A percent needs two characters after it: "%4" has size 2, and 0 + 2 >= 2 refuses it.
        if (i + 2 >= s.size()) return std::nullopt;
        const auto decoded = from_hex(s.substr(i + 1, 2));
        if (!decoded) return std::nullopt;
        out += *decoded;
        i += 2;
    }
    return out;
}

std::vector<std::string_view> split_tabs(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const auto tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return fields;
        line.remove_prefix(tab + 1);
    }
}

std::optional<std::int64_t> to_seconds(std::string_view s) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole field must be the number: trailing text, an overflow and a negative value
    // (from_chars takes a leading minus) are all refused.
    if (ec != std::errc() || end != s.data() + s.size() || value < 0) return std::nullopt;
    return value;
}

// Addresses are written unescaped, so one is accepted only when escape would leave it unchanged
// (no control byte or percent sign) and it is 1 to 64 bytes long.
bool valid_address(std::string_view s) { return !s.empty() && s.size() <= 64 && escape(s) == s; }

}  // namespace

std::string cut_name(std::string_view name) {
    const std::string valid = decode_utf8_lossy(name);
    std::string_view rest = valid;
    std::size_t bytes = 0;
    // Each step adds the byte length decode_next gives for one code point, stopping at
    // max_name_characters or the end: a 70-character name keeps its first 64.
    for (std::size_t taken = 0; taken < max_name_characters && bytes < rest.size(); ++taken) {
        bytes += decode_next(rest.substr(bytes)).length;
    }
    return valid.substr(0, bytes);
}

std::string phone_book_text(const std::vector<RememberedPhone>& phones) {
    std::ostringstream out;
    out << first_line << '\n';
    for (const auto& p : phones) {
        if (p.by == RememberedPhone::By::key) {
            out << "key\t" << p.id << '\t' << p.key << '\t' << p.last_seen << '\t' << p.phone.ip << '\t'
                << escape(p.phone.device_name) << '\n';
        } else {
            out << "address\t" << p.phone.ip << '\t' << p.last_seen << '\t' << escape(p.phone.device_name) << '\n';
        }
    }
    return out.str();
}

std::optional<std::vector<RememberedPhone>> parse_phone_book(std::string_view text) {
    std::vector<RememberedPhone> phones;
    // Because the text ends in a newline, every line has one and the find below always succeeds;
    // front() below is also safe, since the first line alone has no newline.
    if (!text.starts_with(first_line) || !text.ends_with('\n')) return std::nullopt;
    text.remove_prefix(first_line.size());
    // The first line must end right there, so "tovarek phones 10" is refused.
    if (text.front() != '\n') return std::nullopt;
    text.remove_prefix(1);
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto fields = split_tabs(text.substr(0, end));
        text.remove_prefix(end + 1);
        RememberedPhone p;
        std::optional<std::int64_t> seen;
        std::optional<std::string> name;
        if (fields.size() == 6 && fields[0] == "key") {
            p.by = RememberedPhone::By::key;
            if (!is_hex(fields[1], 2 * device_id_bytes) || !is_hex(fields[2], 2 * device_key_bytes)) return std::nullopt;
            p.id = fields[1];
            p.key = fields[2];
            seen = to_seconds(fields[3]);
            p.phone.ip = fields[4];
            name = unescape(fields[5]);
        } else if (fields.size() == 4 && fields[0] == "address") {
            p.by = RememberedPhone::By::address;
            p.phone.ip = fields[1];
            seen = to_seconds(fields[2]);
            name = unescape(fields[3]);
        } else {
            return std::nullopt;
        }
        if (!seen || !name || !valid_address(p.phone.ip)) return std::nullopt;
        p.last_seen = *seen;
        // Names are cut again so that one edited in the file stays within the list's bounds.
        p.phone.device_name = cut_name(*name);
        phones.push_back(std::move(p));
    }
    // A list longer than the agent keeps was not written by it.
    if (phones.size() > max_remembered_phones) return std::nullopt;
    return phones;
}

}  // namespace tovarek
