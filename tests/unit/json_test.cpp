#include <gtest/gtest.h>

#include <string>

#include "protocol/json.h"

namespace tovarek::json {
namespace {

Value parsed(std::string_view text) {
    auto result = parse(text);
    if (!result) {
        ADD_FAILURE() << text << ": " << result.error().message;
        return {};
    }
    return std::move(result).value();
}

std::string fault(std::string_view text) {
    const auto result = parse(text);
    if (!result) return result.error().message;
    return "parsed";
}

TEST(JsonParse, ReadsEveryKindOfValue) {
    const Value v = parsed(R"( {"n":null,"t":true,"f":false,"i":-12,"x":2.5e1,"s":"a\u00e9\n","a":[1,[],{}],"o":{"k":"v"}} )");
    ASSERT_EQ(v.type, Value::Type::object);
    ASSERT_EQ(v.members.size(), 8u);
    EXPECT_EQ(v.member("n")->type, Value::Type::null);
    EXPECT_TRUE(v.member("t")->boolean);
    EXPECT_EQ(v.member("f")->type, Value::Type::boolean);
    EXPECT_FALSE(v.member("f")->boolean);
    EXPECT_EQ(v.member("i")->number, -12);
    EXPECT_EQ(v.member("x")->number, 25);
    EXPECT_EQ(v.member("x")->text, "2.5e1");
    EXPECT_EQ(v.member("s")->type, Value::Type::string);
    EXPECT_EQ(v.member("s")->text, "a\xC3\xA9\n");
    const Value& a = *v.member("a");
    ASSERT_EQ(a.items.size(), 3u);
    EXPECT_EQ(a.items[1].type, Value::Type::array);
    EXPECT_EQ(a.items[2].type, Value::Type::object);
    EXPECT_EQ(v.member("o")->member("k")->text, "v");
    EXPECT_EQ(v.members[6].first, "a");  // arrival order kept
}

TEST(JsonParse, MemberFindsTheFirstOfDuplicatesAndNothingElsewhere) {
    const Value v = parsed(R"({"type":"discover","type":"other"})");
    EXPECT_EQ(v.members.size(), 2u);
    EXPECT_EQ(v.member("type")->text, "discover");
    EXPECT_EQ(v.member("protocol"), nullptr);
    EXPECT_EQ(v.member("Type"), nullptr);
    EXPECT_EQ(parsed(R"(["type"])").member("type"), nullptr);
    EXPECT_EQ(parsed(R"("type")").member("type"), nullptr);
}

TEST(JsonParse, AcceptsScalarsAndTrailingWhiteSpaceOnly) {
    EXPECT_EQ(parsed("\"x\"").text, "x");
    EXPECT_EQ(parsed(" 7 ").number, 7);
    EXPECT_EQ(parsed("null\n").type, Value::Type::null);
    EXPECT_EQ(parsed("{\"type\":\"discover\",\"protocol\":\"brisolde_v1\"}\n").members.size(), 2u);
    EXPECT_EQ(fault("{\"type\":\"discover\"}\nx"), "trailing characters at line 2 column 1");
    EXPECT_EQ(fault(std::string_view("{\"type\":\"discover\"}\0", 20)), "trailing characters at line 1 column 20");
}

TEST(JsonParse, IsAsStrictAsTheMessageReader) {
    struct Case {
        std::string text;
        std::string fault;
    };
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"[tru]", "expected ident at line 1 column 5"},
        {"[?]", "expected value at line 1 column 2"},
        {"[1e999]", "number out of range at line 1 column 2"},
        {"[-]", "invalid number at line 1 column 3"},
        {"\"\\q\"", "invalid escape at line 1 column 3"},
        {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"a\xC3\"", "invalid unicode code point at line 1 column 4"},
        {"{\"a\":[", "EOF while parsing a list at line 1 column 6"},
    };
    for (const auto& c : cases) EXPECT_EQ(fault(c.text), c.fault) << c.text;
}

TEST(JsonParse, LimitsNestingTo127Levels) {
    const auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    EXPECT_EQ(parsed(nested(127)).type, Value::Type::array);
    EXPECT_EQ(fault(nested(128)), "recursion limit exceeded at line 1 column 128");
    std::string objects;
    for (int i = 0; i < 500; ++i) objects += "{\"a\":";
    EXPECT_EQ(fault(objects), "recursion limit exceeded at line 1 column 636");
}

TEST(JsonQuote, ParsesBackToTheSameText) {
    std::string every_byte;
    for (int c = 1; c < 0x80; ++c) every_byte += static_cast<char>(c);
    const std::string texts[] = {"", "plain", every_byte, std::string("nul\0inside", 10), "\xE2\x82\xAC \xF0\x9F\x98\x80"};
    for (const auto& text : texts) {
        std::string quoted;
        append_quoted(quoted, text);
        EXPECT_EQ(parsed(quoted).text, text) << quoted;
    }
}

TEST(JsonQuote, AppendsToWhatIsThere) {
    std::string out = "{\"host\":";
    append_quoted(out, "a\"b\\c\x1b\xC3\xA9");
    EXPECT_EQ(out, "{\"host\":\"a\\\"b\\\\c\\u001b\xC3\xA9\"");
}

}  // namespace
}  // namespace tovarek::json
