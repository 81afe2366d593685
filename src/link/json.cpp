#include "link/json.h"

namespace tovarek::json {

const Value* Value::member(std::string_view) const { return nullptr; }

std::variant<Value, ParseError> parse(std::string_view) { return ParseError{"not implemented"}; }

void append_quoted(std::string& out, std::string_view s) {
    out += '"';
    out += s;
    out += '"';
}

}  // namespace tovarek::json
