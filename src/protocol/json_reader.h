#pragma once

// The strict JSON reader shared by json::parse and the phone message decoder.
// It works on the frame's bytes in place, allocates only to decode escaped strings,
// and reports the first fault with the texts the phone is told.

#include <cstddef>
#include <string>
#include <string_view>

#include "protocol/json.h"

namespace tovarek::json::detail {

// A number as written, checked against the JSON grammar and converted to a double.
struct Number {
    std::string_view text;
    bool integer = false;   // written without fraction or exponent
    bool negative = false;
    double value = 0;  // only when converted
};

// Whether reading a number also converts it; a number is range-checked either way.
enum class NumberMode { convert, check };

// Arrays and objects may nest this deep, the outermost one included.
inline constexpr int max_depth = 127;

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    std::string_view text() const { return text_; }
    std::size_t pos() const { return pos_; }
    void seek(std::size_t pos) { pos_ = pos; }
    void advance() { ++pos_; }

    // Skips white space; the next byte (not consumed), or -1 at the end of the text.
    int peek_token();

    // Each of these starts at the first byte of its value. On a fault they record it
    // and return false; the reader is then spent.
    bool read_value(Value* out);  // any value; null out only checks it
    bool read_string(std::string_view& out, std::string& scratch);  // out may point into scratch
    bool skip_string();
    bool read_number(Number& out, NumberMode mode = NumberMode::convert);
    bool read_literal(std::string_view word);

    // Stepping through a container whose opening bracket was consumed and entered.
    // On item the reader stands at the element (or at the key's quote); on end the
    // closing bracket has been consumed.
    enum class Step { item, end, fault };
    Step next_element(bool& first);
    Step next_member(bool& first);
    bool read_colon();

    // Counts one nesting level for the bracket at `at`.
    bool enter(std::size_t at);
    void leave() { --depth_; }

    // Only white space may follow the value.
    bool finish();

    bool fail(const char* fault, std::size_t at);
    bool fail(std::string fault, std::size_t at);

    // The recorded fault followed by " at line L column C".
    std::string description() const;

private:
    bool read_string_impl(std::string* scratch, std::string_view* out);
    bool read_hex4(std::size_t& i, unsigned& value);
    bool read_escape(std::size_t& i, std::string* scratch);
    bool check_utf8(std::size_t& i);
    bool read_container(Value* out, bool object);

    std::string_view text_;
    std::size_t pos_ = 0;
    int depth_ = 0;
    std::string fault_;
    std::size_t fault_at_ = 0;
};

// The kind of number a fault names: a whole number that fits an unsigned 64-bit value, a
// negative whole number that fits a signed 64-bit value, or else floating point (fractions,
// exponents, -0, and whole numbers beyond both ranges).
enum class NumberKind { unsigned_integer, signed_integer, floating_point };
NumberKind number_kind(const Number& number);

// A finite double in the shortest decimal form that reads back as the same double, without
// an exponent: "2.5", "-0", "0.0000001", "18446744073709552000".
std::string shortest_decimal(double value);

// How a fault names the value starting at `at` in an already checked text:
// `string "abc"`, `integer \`-1\``, `floating point \`2.5\``, `boolean \`true\``, `null`, `map`, `sequence`.
// A number is shown as written when it is an integer, in its shortest_decimal form otherwise.
std::string describe_value(std::string_view text, std::size_t at);

}  // namespace tovarek::json::detail
