#include "protocol/json_reader.h"

#include "core/utf8.h"

namespace tovarek::json::detail {
namespace {

constexpr const char* eof_string = "EOF while parsing a string";
constexpr const char* invalid_escape = "invalid escape";
constexpr const char* lone_surrogate = "lone leading surrogate in hex escape";
constexpr const char* invalid_code_point = "invalid unicode code point";

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool Reader::read_string(std::string_view& out, std::string& scratch) {
    return read_string_impl(&scratch, &out);
}

bool Reader::skip_string() { return read_string_impl(nullptr, nullptr); }

// Unescaped text is handed out as a view of the input; scratch is written only once an
// escape forces a copy. Without scratch the string is only checked.
bool Reader::read_string_impl(std::string* scratch, std::string_view* out) {
    const std::size_t n = text_.size(), start = pos_ + 1;
    std::size_t i = start, copied_to = start;
    bool copying = false;
    for (;;) {
        if (i >= n) return fail(eof_string, n);
        const auto c = static_cast<unsigned char>(text_[i]);
        if (c == '"') break;
        if (c == '\\') {
            if (scratch) {
                if (!copying) scratch->clear();
                copying = true;
                scratch->append(text_.substr(copied_to, i - copied_to));
            }
            if (!read_escape(i, scratch)) return false;
            copied_to = i;
        } else if (c < 0x20) {
            return fail("control character (\\u0000-\\u001F) found while parsing a string", i);
        } else if (c < 0x80) {
            ++i;
        } else if (!check_utf8(i)) {
            return false;
        }
    }
    if (out) {
        if (copying) {
            scratch->append(text_.substr(copied_to, i - copied_to));
            *out = *scratch;
        } else {
            *out = text_.substr(start, i - start);
        }
    }
    pos_ = i + 1;
    return true;
}

bool Reader::read_hex4(std::size_t& i, unsigned& value) {
    value = 0;
    for (int k = 0; k < 4; ++k, ++i) {
        if (i >= text_.size()) return fail(eof_string, text_.size());
        const int digit = hex_value(text_[i]);
        if (digit < 0) return fail(invalid_escape, i);
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return true;
}

// i stands at the backslash; on success it stands after the escape.
bool Reader::read_escape(std::size_t& i, std::string* scratch) {
    const std::size_t n = text_.size();
    if (i + 1 >= n) return fail(eof_string, n);
    char simple = 0;
    switch (text_[i + 1]) {
        case '"': simple = '"'; break;
        case '\\': simple = '\\'; break;
        case '/': simple = '/'; break;
        case 'b': simple = '\b'; break;
        case 'f': simple = '\f'; break;
        case 'n': simple = '\n'; break;
        case 'r': simple = '\r'; break;
        case 't': simple = '\t'; break;
        case 'u': break;
        default: return fail(invalid_escape, i + 1);
    }
    i += 2;
    if (simple) {
        if (scratch) *scratch += simple;
        return true;
    }
    unsigned cp = 0;
    if (!read_hex4(i, cp)) return false;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return fail(lone_surrogate, i - 1);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        // A character beyond the basic plane comes as two escapes, high surrogate first.
        if (i >= n) return fail(eof_string, n);
        if (text_[i] != '\\') return fail("unexpected end of hex escape", i);
        if (i + 1 >= n) return fail(eof_string, n);
        if (text_[i + 1] != 'u') return fail("unexpected end of hex escape", i + 1);
        i += 2;
        unsigned low = 0;
        if (!read_hex4(i, low)) return false;
        if (low < 0xDC00 || low > 0xDFFF) return fail(lone_surrogate, i - 1);
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    if (scratch) append_utf8(*scratch, cp);
    return true;
}

// i stands at a byte of 0x80 or above; on success it stands after the whole character.
bool Reader::check_utf8(std::size_t& i) {
    const auto next = decode_next(text_.substr(i));
    if (next.valid) {
        i += next.length;
        return true;
    }
    const std::size_t fault = i + next.fault_at;
    return fault >= text_.size() ? fail(eof_string, text_.size()) : fail(invalid_code_point, fault);
}

}  // namespace tovarek::json::detail
