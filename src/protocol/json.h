#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"

namespace tovarek::json {

// A parsed JSON value. Objects keep their members in arrival order, duplicates included.
struct Value {
    enum class Type { null, boolean, number, string, array, object };

    // Declared rather than implied: clang with libstdc++ cannot otherwise complete the
    // recursive member types below.
    Value() = default;

    Type type = Type::null;
    bool boolean = false;
    double number = 0;
    std::string text;  // the string's contents, or the number as written
    std::vector<Value> items;
    std::vector<std::pair<std::string, Value>> members;

    // The first member of an object with that name, or null for a missing member or a non-object.
    const Value* member(std::string_view name) const;
};

// Parses one JSON value; only JSON white space may follow it. Nesting is limited to
// 127 levels, so hostile input cannot exhaust the stack. The error's message is the fault
// followed by " at line L column C".
Result<Value> parse(std::string_view text);

// Appends s as a JSON string literal (quotes included): quote and backslash escaped,
// control characters as \b \f \n \r \t or \u00xx, everything else as its UTF-8 bytes.
void append_quoted(std::string& out, std::string_view s);

}  // namespace tovarek::json
