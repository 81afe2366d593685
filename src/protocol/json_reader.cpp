#include "protocol/json_reader.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <system_error>

#include <fast_float/fast_float.h>

namespace tovarek::json::detail {
namespace {

constexpr const char* eof_list = "EOF while parsing a list";
constexpr const char* eof_object = "EOF while parsing an object";
constexpr const char* eof_value = "EOF while parsing a value";
constexpr const char* invalid_number = "invalid number";

// A value that a fault shows in full only when it is short.
constexpr std::size_t shown_length = 40;

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// The decimal exponent of the leading significant digit of a checked number (3 for 1.5e3),
// or nothing for zero. It tells overflow from underflow, which the conversion need not report.
std::optional<long long> magnitude(std::string_view text) {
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
    if (first_significant < 0) return std::nullopt;
    long long exponent = 0;
    bool exponent_negative = false;
    if (i < text.size()) {
        ++i;  // 'e' or 'E'
        if (text[i] == '-' || text[i] == '+') exponent_negative = text[i++] == '-';
        for (; i < text.size(); ++i) exponent = std::min(exponent * 10 + (text[i] - '0'), 1'000'000'000'000LL);
    }
    return int_digits - 1 - first_significant + (exponent_negative ? -exponent : exponent);
}

// Below 1e308 a double cannot overflow.
constexpr long long safe_magnitude = 307;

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
    if (!read_number(number, out ? NumberMode::convert : NumberMode::check)) return false;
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

bool Reader::read_number(Number& out, NumberMode mode) {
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
    out.value = 0;
    const auto size = magnitude(out.text);
    if (mode == NumberMode::check && (!size || *size <= safe_magnitude)) {
        pos_ = i;
        return true;
    }
    // fast_float rather than std::from_chars: Apple's libc++ has no from_chars for double.
    // Older fast_float releases give infinity or zero for a value out of range without an
    // error, newer ones say result_out_of_range as well; both are read alike here.
    const char* end = out.text.data() + out.text.size();
    const auto [ptr, ec] = fast_float::from_chars(out.text.data(), end, out.value);
    const bool out_of_range = ec == std::errc::result_out_of_range;
    if ((ec != std::errc() && !out_of_range) || ptr != end) return fail(invalid_number, start);
    if (std::isinf(out.value) || (out_of_range && size && *size > 0)) return fail("number out of range", start);
    if (out_of_range || out.value == 0) out.value = out.negative ? -0.0 : 0.0;
    pos_ = i;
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
            if (!reader.read_number(number, NumberMode::check)) return "number";
            std::string kind = number.integer ? "integer" : "floating point";
            if (number.text.size() <= shown_length) kind += " `" + std::string(number.text) + "`";
            return kind;
        }
    }
}

}  // namespace tovarek::json::detail
