#include "link/json_reader.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace tovarek::json::detail {
namespace {

constexpr const char* eof_list = "EOF while parsing a list";
constexpr const char* eof_object = "EOF while parsing an object";
constexpr const char* eof_string = "EOF while parsing a string";
constexpr const char* eof_value = "EOF while parsing a value";
constexpr const char* invalid_escape = "invalid escape";
constexpr const char* invalid_number = "invalid number";
constexpr const char* lone_surrogate = "lone leading surrogate in hex escape";
constexpr const char* invalid_code_point = "invalid unicode code point";

// A value that a fault shows in full only when it is short.
constexpr std::size_t shown_length = 40;

bool is_digit(int c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void append_utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// from_chars reports underflow and overflow alike; only overflow is a fault, underflow is zero.
// Decides by the decimal exponent of the leading significant digit of a checked number.
bool overflows(std::string_view text) {
    std::size_t i = text[0] == '-' ? 1 : 0;
    long long index = 0, int_digits = 0, first_significant = -1;
    for (; i < text.size() && is_digit(text[i]); ++i, ++index, ++int_digits) {
        if (first_significant < 0 && text[i] != '0') first_significant = index;
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && is_digit(text[i]); ++i, ++index) {
            if (first_significant < 0 && text[i] != '0') first_significant = index;
        }
    }
    if (first_significant < 0) return false;
    long long exponent = 0;
    bool exponent_negative = false;
    if (i < text.size()) {
        ++i;  // 'e' or 'E'
        if (text[i] == '-' || text[i] == '+') exponent_negative = text[i++] == '-';
        for (; i < text.size(); ++i) exponent = std::min(exponent * 10 + (text[i] - '0'), 1'000'000'000'000LL);
    }
    return int_digits - 1 - first_significant + (exponent_negative ? -exponent : exponent) > 0;
}

// Rust's debug form of a string, so that a fault stays on one line.
std::string debug_quoted(std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += "\\u{";
                    if (c >= 0x10) out += hex[c >> 4];
                    out += hex[c & 0xF];
                    out += '}';
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace

int Reader::peek_token() {
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return static_cast<unsigned char>(c);
        ++pos_;
    }
    return -1;
}

bool Reader::fail(const char* fault, std::size_t at) { return fail(std::string(fault), at); }

bool Reader::fail(std::string fault, std::size_t at) {
    fault_ = std::move(fault);
    fault_at_ = at;
    return false;
}

std::string Reader::description() const {
    const std::size_t at = std::min(fault_at_, text_.size());
    std::size_t line = 1, line_start = 0;
    for (std::size_t i = 0; i < at; ++i) {
        if (text_[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    // At the end of the text the place is the last byte read.
    const std::size_t column = at < text_.size() ? at - line_start + 1 : at - line_start;
    return fault_ + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

bool Reader::enter(std::size_t at) {
    if (depth_ >= max_depth) return fail("recursion limit exceeded", at);
    ++depth_;
    return true;
}

bool Reader::finish() {
    if (peek_token() < 0) return true;
    return fail("trailing characters", pos_);
}

bool Reader::read_colon() {
    const int c = peek_token();
    if (c == ':') {
        ++pos_;
        return true;
    }
    return c < 0 ? fail(eof_object, text_.size()) : fail("expected `:`", pos_);
}

Reader::Step Reader::next_element(bool& first) {
    int c = peek_token();
    if (c == ']') {
        ++pos_;
        return Step::end;
    }
    if (c < 0) return fail(eof_list, text_.size()), Step::fault;
    if (first) {
        first = false;
        return Step::item;
    }
    if (c != ',') return fail("expected `,` or `]`", pos_), Step::fault;
    ++pos_;
    c = peek_token();
    if (c == ']') return fail("trailing comma", pos_), Step::fault;
    if (c < 0) return fail(eof_value, text_.size()), Step::fault;
    return Step::item;
}

Reader::Step Reader::next_member(bool& first) {
    int c = peek_token();
    if (c == '}') {
        ++pos_;
        return Step::end;
    }
    if (c < 0) return fail(eof_object, text_.size()), Step::fault;
    if (first) {
        first = false;
    } else {
        if (c != ',') return fail("expected `,` or `}`", pos_), Step::fault;
        ++pos_;
        c = peek_token();
        if (c == '}') return fail("trailing comma", pos_), Step::fault;
        if (c < 0) return fail(eof_value, text_.size()), Step::fault;
    }
    if (c != '"') return fail("key must be a string", pos_), Step::fault;
    return Step::item;
}

bool Reader::read_value(Value* out) {
    const int c = peek_token();
    switch (c) {
        case -1:
            return fail(eof_value, text_.size());
        case 'n':
            if (out) out->type = Value::Type::null;
            return read_literal("null");
        case 't':
        case 'f':
            if (out) {
                out->type = Value::Type::boolean;
                out->boolean = c == 't';
            }
            return read_literal(c == 't' ? "true" : "false");
        case '"':
            if (!out) return skip_string();
            out->type = Value::Type::string;
            {
                std::string_view s;
                if (!read_string(s, out->text)) return false;
                if (s.data() != out->text.data()) out->text.assign(s);
            }
            return true;
        case '[':
            return read_container(out, false);
        case '{':
            return read_container(out, true);
        default:
            break;
    }
    if (c != '-' && !is_digit(c)) return fail("expected value", pos_);
    Number number;
    if (!read_number(number)) return false;
    if (out) {
        out->type = Value::Type::number;
        out->number = number.value;
        out->text.assign(number.text);
    }
    return true;
}

bool Reader::read_container(Value* out, bool object) {
    if (!enter(pos_)) return false;
    ++pos_;
    if (out) out->type = object ? Value::Type::object : Value::Type::array;
    bool first = true;
    for (;;) {
        const Step step = object ? next_member(first) : next_element(first);
        if (step == Step::fault) return false;
        if (step == Step::end) break;
        Value* child = nullptr;
        if (object) {
            if (out) {
                auto& member = out->members.emplace_back();
                std::string_view key;
                if (!read_string(key, member.first)) return false;
                if (key.data() != member.first.data()) member.first.assign(key);
                child = &member.second;
            } else if (!skip_string()) {
                return false;
            }
            if (!read_colon()) return false;
        } else if (out) {
            child = &out->items.emplace_back();
        }
        if (!read_value(child)) return false;
    }
    leave();
    return true;
}

bool Reader::read_literal(std::string_view word) {
    std::size_t i = pos_ + 1;
    for (std::size_t k = 1; k < word.size(); ++k, ++i) {
        if (i >= text_.size()) return fail(eof_value, text_.size());
        if (text_[i] != word[k]) return fail("expected ident", i);
    }
    pos_ = i;
    return true;
}

bool Reader::read_number(Number& out) {
    const std::size_t n = text_.size(), start = pos_;
    std::size_t i = pos_;
    out.negative = text_[i] == '-';
    if (out.negative && ++i >= n) return fail(eof_value, n);
    if (text_[i] == '0') {
        if (++i < n && is_digit(text_[i])) return fail(invalid_number, i);
    } else if (is_digit(text_[i])) {
        while (i < n && is_digit(text_[i])) ++i;
    } else {
        return fail(invalid_number, i);
    }
    out.integer = true;
    if (i < n && text_[i] == '.') {
        out.integer = false;
        if (++i >= n) return fail(eof_value, n);
        if (!is_digit(text_[i])) return fail(invalid_number, i);
        while (i < n && is_digit(text_[i])) ++i;
    }
    if (i < n && (text_[i] == 'e' || text_[i] == 'E')) {
        out.integer = false;
        if (++i < n && (text_[i] == '+' || text_[i] == '-')) ++i;
        if (i >= n) return fail(eof_value, n);
        if (!is_digit(text_[i])) return fail(invalid_number, i);
        while (i < n && is_digit(text_[i])) ++i;
    }
    out.text = text_.substr(start, i - start);
    const char* end = out.text.data() + out.text.size();
    const auto [ptr, ec] = std::from_chars(out.text.data(), end, out.value);
    if (ec == std::errc::result_out_of_range) {
        if (overflows(out.text)) return fail("number out of range", start);
        out.value = out.negative ? -0.0 : 0.0;
    } else if (ec != std::errc() || ptr != end) {
        return fail(invalid_number, start);
    }
    pos_ = i;
    return true;
}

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
    const auto lead = static_cast<unsigned char>(text_[i]);
    int extra = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the next byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
    } else {
        return fail(invalid_code_point, i);
    }
    for (int k = 1; k <= extra; ++k) {
        if (i + k >= text_.size()) return fail(eof_string, text_.size());
        const auto b = static_cast<unsigned char>(text_[i + k]);
        if (b < low || b > high) return fail(invalid_code_point, i + k);
        low = 0x80;
        high = 0xBF;
    }
    i += static_cast<std::size_t>(extra) + 1;
    return true;
}

std::string describe_value(std::string_view text, std::size_t at) {
    Reader reader(text);
    reader.seek(at);
    switch (text[at]) {
        case '{': return "map";
        case '[': return "sequence";
        case 'n': return "null";
        case 't': return "boolean `true`";
        case 'f': return "boolean `false`";
        case '"': {
            std::string_view s;
            std::string scratch;
            if (reader.read_string(s, scratch) && s.size() <= shown_length) return "string " + debug_quoted(s);
            return "string";
        }
        default: {
            Number number;
            if (!reader.read_number(number)) return "number";
            std::string kind = number.integer ? "integer" : "floating point";
            if (number.text.size() <= shown_length) kind += " `" + std::string(number.text) + "`";
            return kind;
        }
    }
}

}  // namespace tovarek::json::detail
