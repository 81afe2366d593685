// Feeds arbitrary datagrams to the plain JSON reader and checks that what it reads writes back
// to text that reads the same again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/json.h"

namespace {

using tovarek::json::Value;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// Depth is bounded by the reader's nesting limit.
void write(std::string& out, const Value& value) {
    switch (value.type) {
        case Value::Type::null: out += "null"; break;
        case Value::Type::boolean: out += value.boolean ? "true" : "false"; break;
        case Value::Type::number: out += value.text; break;
        case Value::Type::string: tovarek::json::append_quoted(out, value.text); break;
        case Value::Type::array:
            out += '[';
            for (std::size_t i = 0; i < value.items.size(); ++i) {
                if (i > 0) out += ',';
                write(out, value.items[i]);
            }
            out += ']';
            break;
        case Value::Type::object:
            out += '{';
            for (std::size_t i = 0; i < value.members.size(); ++i) {
                if (i > 0) out += ',';
                tovarek::json::append_quoted(out, value.members[i].first);
                out += ':';
                write(out, value.members[i].second);
            }
            out += '}';
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto result = tovarek::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!result) {
        check(result.error().message.find(" at line ") != std::string::npos);
        return 0;
    }
    std::string once;
    write(once, *result);
    const auto again = tovarek::json::parse(once);
    check(again.ok());
    std::string twice;
    write(twice, *again);
    check(once == twice);
    return 0;
}
