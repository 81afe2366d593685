#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "protocol/protocol.h"

namespace tovarek {
namespace {

// One line per message, so that a table can state what each frame decodes to.
std::string render(const ClientMessage& message) {
    std::ostringstream out;
    struct Render {
        std::ostringstream& out;
        void operator()(const ClientMessage::Hello& m) { out << "Hello " << m.device_name; }
        void operator()(const ClientMessage::PointerMove& m) { out << "PointerMove " << m.dx << ' ' << m.dy; }
        void operator()(const ClientMessage::Scroll& m) { out << "Scroll " << m.dx << ' ' << m.dy; }
        void operator()(const ClientMessage::Zoom& m) { out << "Zoom " << m.delta; }
        void operator()(const ClientMessage::MouseButton& m) {
            out << "MouseButton " << static_cast<int>(m.button) << ' ' << static_cast<int>(m.action);
        }
        void operator()(const ClientMessage::KeyTap& m) { out << "KeyTap " << m.key; }
        void operator()(const ClientMessage::Shortcut& m) {
            out << "Shortcut";
            for (const auto& key : m.keys) out << ' ' << key;
        }
        void operator()(const ClientMessage::TextInput& m) { out << "TextInput " << m.text; }
        void operator()(const ClientMessage::DeleteBackward& m) { out << "DeleteBackward " << m.count; }
        void operator()(const ClientMessage::SystemAction& m) { out << "SystemAction " << static_cast<int>(m.action); }
    };
    std::visit(Render{out}, message.kind);
    return out.str();
}

std::string decode(std::string_view text) {
    const auto result = parse_client_message(text);
    if (!result) return "failure: " + result.error().message;
    return render(*result);
}

struct DecodeCase {
    std::string text;
    std::string expected;
};

TEST(ParseClientMessage, DecodesEveryKind) {
    const DecodeCase cases[] = {
        {R"({"type":"hello","device_name":"Ana's iPhone"})", "Hello Ana's iPhone"},
        {R"({"type":"hello","deviceName":"Pixel"})", "Hello Pixel"},
        {R"({"dx":3,"type":"pointer_move","dy":-2.5})", "PointerMove 3 -2.5"},
        {R"({"type":"scroll","dx":0.5,"dy":-1e1})", "Scroll 0.5 -10"},
        {R"({"type":"zoom","delta":1E-2})", "Zoom 0.01"},
        {R"({"type":"mouse_button","button":"middle","action":"up"})", "MouseButton 2 1"},
        {R"({"type":"key_tap","key":"escape"})", "KeyTap escape"},
        {R"({"type":"shortcut","keys":["command","c"]})", "Shortcut command c"},
        {R"({"type":"text_input","text":""})", "TextInput "},
        {R"({"type":"delete_backward","count":3})", "DeleteBackward 3"},
        {R"({"type":"system_action","action":"media_previous"})", "SystemAction 14"},
        // The array form: the tag, then the fields in declaration order.
        {R"(["hello","Pixel"])", "Hello Pixel"},
        {R"(["pointer_move",1,2])", "PointerMove 1 2"},
        {R"(["scroll",-1,0])", "Scroll -1 0"},
        {R"(["zoom",0.25])", "Zoom 0.25"},
        {R"(["mouse_button","right","click"])", "MouseButton 1 2"},
        {R"(["key_tap","a"])", "KeyTap a"},
        {R"(["shortcut",[]])", "Shortcut"},
        {R"(["text_input","hi"])", "TextInput hi"},
        {R"(["delete_backward",0])", "DeleteBackward 0"},
        {R"(["system_action","mission_control"])", "SystemAction 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.text), c.expected) << c.text;
}

TEST(ParseClientMessage, AcceptsTheWireVariants) {
    const DecodeCase cases[] = {
        {"\t\r\n {\"type\":\"zoom\",\"delta\":1}\n", "Zoom 1"},
        {R"({ "type" : "zoom" , "delta" : 1 })", "Zoom 1"},
        // Extra members of any shape, fields of other kinds included, are dropped.
        {R"({"type":"scroll","text":"x","dx":1,"extra":[{"a":[1,{"b":null}]},true],"dy":2,"count":-1})", "Scroll 1 2"},
        // Only the kind's own fields may not repeat.
        {R"({"type":"zoom","delta":1,"dx":1,"dx":"again","dx":3})", "Zoom 1"},
        // Names and tags compare after unescaping.
        {R"({"typ\u0065":"zoo\u006d","d\u0065lta":2})", "Zoom 2"},
        {R"({"type":"text_input","text":"a\"b\\c\/\b\f\n\r\t\u00e9\ud83d\ude00"})",
         "TextInput a\"b\\c/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80"},
        {"{\"type\":\"text_input\",\"text\":\"caf\xC3\xA9 \xE2\x82\xAC\"}", "TextInput caf\xC3\xA9 \xE2\x82\xAC"},
        {R"({"type":"text_input","text":"nul\u0000"})", std::string("TextInput nul\0", 14)},
        // Numbers: integers become the nearest double, underflow is zero.
        {R"({"type":"zoom","delta":12345678901234567890123})", "Zoom 1.23457e+22"},
        {R"({"type":"zoom","delta":-0})", "Zoom -0"},
        {R"({"type":"zoom","delta":1e-400})", "Zoom 0"},
        {R"({"type":"zoom","delta":1.7976931348623157e308})", "Zoom 1.79769e+308"},
        {R"({"type":"zoom","delta":1,"ignored":[9.9e307,-1.7976931348623157e308,0e999999]})", "Zoom 1"},
        {R"({"type":"delete_backward","count":0})", "DeleteBackward 0"},
        {R"({"type":"delete_backward","count":18446744073709551615})", "DeleteBackward 18446744073709551615"},
        // Enumerated names as one-member objects.
        {R"({"type":"mouse_button","button":{"left":null},"action":{"down":{}}})", "MouseButton 0 0"},
        {R"({"type":"mouse_button","button":{ "right" : { } },"action":"click"})", "MouseButton 1 2"},
        {R"({"type":"system_action","action":{"volume_mute":null}})", "SystemAction 9"},
        {R"(["mouse_button",{"middle":null},"down"])", "MouseButton 2 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.text), c.expected) << c.text;
}

struct FailureCase {
    std::string text;
    std::string fault;
};

void expect_fault(const std::string& full_text, const std::string& fault) {
    const auto result = parse_client_message(full_text);
    const std::string text = full_text.substr(0, 200);
    ASSERT_FALSE(result.ok()) << text << " decoded as " << render(*result);
    const std::string& d = result.error().message;
    EXPECT_EQ(d.substr(0, fault.size()), fault) << text;
    EXPECT_TRUE(std::regex_match(d.substr(std::min(fault.size(), d.size())), std::regex(" at line [1-9][0-9]* column [0-9]+")))
        << text << ": " << d;
}

const std::string all_tags =
    "expected one of `hello`, `pointer_move`, `scroll`, `zoom`, `mouse_button`, `key_tap`, `shortcut`, "
    "`text_input`, `delete_backward`, `system_action`";

TEST(ParseClientMessage, ReportsFieldFaults) {
    const FailureCase cases[] = {
        {R"({"type":"pointer_move","dx":1})", "missing field `dy`"},
        {R"({"type":"pointer_move"})", "missing field `dx`"},
        {R"({"dx":1,"dy":2})", "missing field `type`"},
        {"{}", "missing field `type`"},
        {R"({"type":"Pointer_move","dx":1,"dy":2})", "unknown variant `Pointer_move`, " + all_tags},
        {R"({"type":"connected"})", "unknown variant `connected`, " + all_tags},
        {R"({"type":5})", "invalid type: integer `5`, expected variant identifier"},
        {R"({"type":null})", "invalid type: null, expected variant identifier"},
        {R"({"type":{"zoom":null},"delta":1})", "invalid type: map, expected variant identifier"},
        {R"({"type":"hello","deviceName":"a","device_name":"b"})", "duplicate field `device_name`"},
        {R"({"type":"zoom","type":"zoom","delta":1})", "duplicate field `type`"},
        {R"({"type":"zoom","delta":1,"delta":2})", "duplicate field `delta`"},
        {R"({"type":"zoom","delta":"1"})", "invalid type: string \"1\", expected f64"},
        {R"({"delta":null,"type":"zoom"})", "invalid type: null, expected f64"},
        {R"({"type":"hello","device_name":7})", "invalid type: integer `7`, expected a string"},
        {R"({"type":"key_tap","key":["a"]})", "invalid type: sequence, expected a string"},
        {R"({"type":"shortcut","keys":"c"})", "invalid type: string \"c\", expected a sequence"},
        {R"({"type":"shortcut","keys":["command",1]})", "invalid type: integer `1`, expected a string"},
        {R"({"type":"delete_backward","count":-1})", "invalid value: integer `-1`, expected u64"},
        {R"({"type":"delete_backward","count":2.0})", "invalid type: floating point `2`, expected u64"},
        {R"({"type":"delete_backward","count":2e0})", "invalid type: floating point `2`, expected u64"},
        {R"({"type":"delete_backward","count":"2"})", "invalid type: string \"2\", expected u64"},
        {R"({"type":"zoom","delta":1e400})", "number out of range"},
        {R"({"type":"zoom","delta":-1)" + std::string(400, '0') + "}", "number out of range"},
        {R"({"type":"zoom","delta":1,"ignored":1e309})", "number out of range"},
        {R"({"type":"zoom","delta":1,"ignored":[1.8e308]})", "number out of range"},
        {R"({"type":"zoom","delta":1.7976931348623159e308})", "number out of range"},
        {R"({"type":"mouse_button","button":"Left","action":"down"})",
         "unknown variant `Left`, expected one of `left`, `right`, `middle`"},
        {R"({"type":"mouse_button","button":"left","action":"press"})",
         "unknown variant `press`, expected one of `down`, `up`, `click`"},
        {R"({"type":"mouse_button","button":{"left":1},"action":"down"})", "invalid type: integer `1`, expected unit"},
        {R"({"type":"mouse_button","button":{"left":{"x":1}},"action":"down"})", "invalid type: map, expected unit"},
        {R"({"type":"mouse_button","button":{"left":null,"right":null},"action":"down"})",
         "invalid value: map, expected map with a single key"},
        {R"({"type":"mouse_button","button":{},"action":"down"})", "invalid value: map, expected map with a single key"},
        {R"({"type":"mouse_button","button":{"Left":null},"action":"down"})",
         "unknown variant `Left`, expected one of `left`, `right`, `middle`"},
        {R"({"type":"mouse_button","button":0,"action":"down"})",
         "invalid value: integer `0`, expected variant index 0 <= i < 3"},
        {R"({"type":"system_action","action":-1})", "invalid type: integer `-1`, expected variant index 0 <= i < 15"},
        {R"({"type":"system_action","action":1.5})",
         "invalid type: floating point `1.5`, expected variant index 0 <= i < 15"},
        {R"({"type":"system_action","action":true})", "invalid type: boolean `true`, expected variant identifier"},
        {R"({"type":"system_action","action":"Spotlight"})",
         "unknown variant `Spotlight`, expected one of `mission_control`, `spotlight`, `screenshot`, `dictation`, "
         "`do_not_disturb`, `app_switch_next`, `app_switch_previous`, `volume_up`, `volume_down`, `volume_mute`, "
         "`brightness_up`, `brightness_down`, `media_play_pause`, `media_next`, `media_previous`"},
    };
    for (const auto& c : cases) expect_fault(c.text, c.fault);
}

TEST(ParseClientMessage, ReportsArrayFormFaults) {
    const FailureCase cases[] = {
        {"[]", "missing field `type`"},
        {R"(["key_tap"])", "invalid length 0, expected struct variant ClientMessage::KeyTap with 1 element"},
        {R"(["pointer_move",1])", "invalid length 1, expected struct variant ClientMessage::PointerMove with 2 elements"},
        {R"(["mouse_button","left","click","again"])",
         "invalid length 3, expected struct variant ClientMessage::MouseButton with 2 elements"},
        {R"([1,2])", "invalid type: integer `1`, expected variant identifier"},
        {R"(["Zoom",1])", "unknown variant `Zoom`, " + all_tags},
        {R"(["zoom","1"])", "invalid type: string \"1\", expected f64"},
    };
    for (const auto& c : cases) expect_fault(c.text, c.fault);
}

TEST(ParseClientMessage, ReportsSyntaxFaults) {
    const FailureCase cases[] = {
        {"", "EOF while parsing a value"},
        {" \n ", "EOF while parsing a value"},
        {R"("hello")", "invalid type: string \"hello\", expected internally tagged enum ClientMessage"},
        {"42", "invalid type: integer `42`, expected internally tagged enum ClientMessage"},
        {"null", "invalid type: null, expected internally tagged enum ClientMessage"},
        {"false", "invalid type: boolean `false`, expected internally tagged enum ClientMessage"},
        {R"({"type":"zoom","delta":1}x)", "trailing characters"},
        {R"({"type":"zoom","delta":1}{"type":"zoom","delta":2})", "trailing characters"},
        {R"(["zoom",1] ])", "trailing characters"},
        {R"({"type":"zoom","delta":1,})", "trailing comma"},
        {R"(["zoom",1,])", "trailing comma"},
        {R"({"type":"zoom",1:2})", "key must be a string"},
        {R"({,"type":"zoom"})", "key must be a string"},
        {R"({"type" "zoom"})", "expected `:`"},
        {R"({"type":"zoom" "delta":1})", "expected `,` or `}`"},
        {R"(["zoom" 1])", "expected `,` or `]`"},
        {R"({"type":tru})", "expected ident"},
        {R"({"type":"zoom","delta":nul,})", "expected ident"},
        {R"({"type":"zoom","delta":x})", "expected value"},
        {R"({"type":"zoom","delta":})", "expected value"},
        {R"([,"zoom",1])", "expected value"},
        {"[", "EOF while parsing a list"},
        {R"(["zoom",1)", "EOF while parsing a list"},
        {"{", "EOF while parsing an object"},
        {R"({"type")", "EOF while parsing an object"},
        {R"({"type":"zoom")", "EOF while parsing an object"},
        {R"({"type":"zo)", "EOF while parsing a string"},
        {R"({"type":"zoom\)", "EOF while parsing a string"},
        {R"({"type":"zoom\u00)", "EOF while parsing a string"},
        {R"({"type":)", "EOF while parsing a value"},
        {R"({"type":"zoom",)", "EOF while parsing a value"},
        {R"({"type":"zoom","delta":-)", "EOF while parsing a value"},
        {R"({"type":"zoom","delta":1.)", "EOF while parsing a value"},
        {R"({"type":"zoom","delta":t)", "EOF while parsing a value"},
        {R"({"type":"zoom","delta":01})", "invalid number"},
        {R"({"type":"zoom","delta":-x})", "invalid number"},
        {R"({"type":"zoom","delta":1.e3})", "invalid number"},
        {R"({"type":"zoom","delta":1e+})", "invalid number"},
        {R"({"type":"zoom","delta":+1})", "expected value"},
        {R"({"type":"zoom","delta":.5})", "expected value"},
        {R"({"type":"key_tap","key":"\x"})", "invalid escape"},
        {R"({"type":"key_tap","key":"\u12g4"})", "invalid escape"},
        {R"({"type":"key_tap","key":"\ud800"})", "unexpected end of hex escape"},
        {R"({"type":"key_tap","key":"\ud800x"})", "unexpected end of hex escape"},
        {R"({"type":"key_tap","key":"\ud800\n"})", "unexpected end of hex escape"},
        {R"({"type":"key_tap","key":"\udc00"})", "lone leading surrogate in hex escape"},
        {R"({"type":"key_tap","key":"\ud800\u0041"})", "lone leading surrogate in hex escape"},
        {"{\"type\":\"key_tap\",\"key\":\"a\nb\"}", "control character (\\u0000-\\u001F) found while parsing a string"},
        {"{\"type\":\"key_tap\",\"key\":\"\x1f\"}", "control character (\\u0000-\\u001F) found while parsing a string"},
        {"{\"type\":\"key_tap\",\"key\":\"\xFF\"}", "invalid unicode code point"},
        {"{\"type\":\"key_tap\",\"key\":\"\xED\xA0\x80\"}", "invalid unicode code point"},  // encoded surrogate
        {"{\"type\":\"key_tap\",\"key\":\"\xC0\xAF\"}", "invalid unicode code point"},      // overlong
        {"{\"type\":\"key_tap\",\"ke\xE2\x82", "EOF while parsing a string"},
    };
    for (const auto& c : cases) expect_fault(c.text, c.fault);
}

// The outcome is decided by the first fault in reading order, and the tag is judged as soon as it is read.
TEST(ParseClientMessage, ReportsTheFirstFault) {
    const FailureCase cases[] = {
        {R"({"type":"Zoom","delta":)", "unknown variant `Zoom`, " + all_tags},
        {R"({"delta":"x","type":"zoom","oops")", "EOF while parsing an object"},
        {R"({"delta":"x","delta":1,"type":"zoom"})", "invalid type: string \"x\", expected f64"},
        {R"({"delta":1,"delta":"x","type":"zoom"})", "duplicate field `delta`"},
        {R"({"type":"zoom","type":"Zoom"})", "duplicate field `type`"},
        {R"({"type":"pointer_move","dy":"x"})", "invalid type: string \"x\", expected f64"},
        {R"(["pointer_move","x"])", "invalid type: string \"x\", expected f64"},
    };
    for (const auto& c : cases) expect_fault(c.text, c.fault);
}

std::string nested(int levels, const std::string& inner) {
    return std::string(levels, '[') + inner + std::string(levels, ']');
}

TEST(ParseClientMessage, LimitsNestingTo127Levels) {
    // The message's own object is the first level.
    EXPECT_EQ(decode(R"({"type":"zoom","delta":1,"x":)" + nested(126, "") + "}"), "Zoom 1");
    EXPECT_EQ(decode(R"({"type":"zoom","delta":1,"x":{"a":)" + nested(125, "1") + "}}"), "Zoom 1");
    expect_fault(R"({"type":"zoom","delta":1,"x":)" + nested(127, "") + "}", "recursion limit exceeded");
    expect_fault(R"(["zoom",1,)" + nested(127, "") + "]", "recursion limit exceeded");
    // Hostile depth stops at the limit instead of exhausting the stack.
    expect_fault(R"(["zoom",)" + std::string(1'000'000, '['), "recursion limit exceeded");
    std::string objects = R"({"type":"zoom","x":)";
    for (int i = 0; i < 100'000; ++i) objects += R"({"a":)";
    expect_fault(objects, "recursion limit exceeded");
}

TEST(ParseClientMessage, PlacesTheFault) {
    const FailureCase cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {R"({"type":"zoom","delta":1}x)", "trailing characters at line 1 column 26"},
        {"{\n  \"type\": \"zoom\",\n  \"delta\": \"x\"\n}", "invalid type: string \"x\", expected f64 at line 3 column 12"},
        {"{\"type\":\"zoom\",\n\"delta\":1,\n}", "trailing comma at line 3 column 1"},
        {"{\"type\":\"zoom\"\n}", "missing field `delta` at line 2 column 1"},
    };
    for (const auto& c : cases) {
        const auto result = parse_client_message(c.text);
        ASSERT_FALSE(result.ok()) << c.text;
        EXPECT_EQ(result.error().message, c.fault);
    }
}

TEST(ParseClientMessage, ShowsLongValuesByKindOnly) {
    const std::string long_text(200, 'a');
    expect_fault(R"({"type":"zoom","delta":")" + long_text + "\"}", "invalid type: string, expected f64");
    expect_fault(R"({"type":"key_tap","key":)" + std::string(60, '1') + "}",
                 "invalid type: floating point, expected a string");
    expect_fault(R"({"type":"key_tap","key":1e300})", "invalid type: floating point, expected a string");
    expect_fault(R"({"type":"zoom","delta":"tab\there"})", "invalid type: string \"tab\\there\", expected f64");
}

TEST(ParseClientMessage, NamesTheKindOfNumberMet) {
    // Whole numbers that fit u64 are unsigned, negative ones that fit i64 signed; everything
    // else is floating point, shown in the shortest form that reads back, without exponent.
    struct Case {
        std::string count;
        std::string fault;
    };
    const Case cases[] = {
        {"18446744073709551615", ""},
        {"0", ""},
        {"-1", "invalid value: integer `-1`, expected u64"},
        {"-9223372036854775808", "invalid value: integer `-9223372036854775808`, expected u64"},
        {"-0", "invalid type: floating point `-0`, expected u64"},
        {"-0.0", "invalid type: floating point `-0`, expected u64"},
        {"18446744073709551616", "invalid type: floating point `18446744073709552000`, expected u64"},
        {"-9223372036854775809", "invalid type: floating point `-9223372036854776000`, expected u64"},
        {"1.5", "invalid type: floating point `1.5`, expected u64"},
        {"2.50", "invalid type: floating point `2.5`, expected u64"},
        {"1e2", "invalid type: floating point `100`, expected u64"},
        {"1E+21", "invalid type: floating point `1000000000000000000000`, expected u64"},
        {"-1.0e0", "invalid type: floating point `-1`, expected u64"},
        {"0.1", "invalid type: floating point `0.1`, expected u64"},
        {"1e-7", "invalid type: floating point `0.0000001`, expected u64"},
        {"5e-324", "invalid type: floating point, expected u64"},  // 326 characters: too long to show
        {"1e-400", "invalid type: floating point `0`, expected u64"},
        {"123456789012345678901234567890", "invalid type: floating point `123456789012345680000000000000`, expected u64"},
        {"0.30000000000000004", "invalid type: floating point `0.30000000000000004`, expected u64"},
        {"1.7976931348623157e308", "invalid type: floating point, expected u64"},
    };
    for (const auto& c : cases) {
        const std::string text = R"({"type":"delete_backward","count":)" + c.count + "}";
        if (c.fault.empty()) {
            EXPECT_EQ(decode(text), "DeleteBackward " + c.count);
        } else {
            expect_fault(text, c.fault);
        }
    }
    // As an enumeration: only an unsigned integer is a value of the wrong kind.
    const std::string what = ", expected variant index 0 <= i < 15";
    const std::pair<std::string, std::string> actions[] = {
        {"3", "invalid value: integer `3`"},
        {"-3", "invalid type: integer `-3`"},
        {"-0", "invalid type: floating point `-0`"},
        {"18446744073709551616", "invalid type: floating point `18446744073709552000`"},
    };
    for (const auto& [action, found] : actions) {
        expect_fault(R"({"type":"system_action","action":)" + action + "}", found + what);
    }
}

TEST(Replies, AreCompactWithMembersInByteOrder) {
    EXPECT_EQ(connected_reply("Desktop"), R"({"serverName":"Desktop","type":"connected"})");
    EXPECT_EQ(error_reply("Connect first"), R"({"message":"Connect first","type":"error"})");
    EXPECT_EQ(error_reply("Invalid message: missing field `dy` at line 1 column 30"),
              R"({"message":"Invalid message: missing field `dy` at line 1 column 30","type":"error"})");
}

TEST(Replies, EscapeOnlyWhatJsonRequires) {
    struct Case {
        std::string name;
        std::string written;
    };
    const Case cases[] = {
        {R"(Ana "the" Mac\book)", R"("Ana \"the\" Mac\\book")"},
        {"Zo\xC3\xAB's \xE6\x9D\xB1\xE4\xBA\xAC Mac \xF0\x9F\x8D\x8E", "\"Zo\xC3\xAB's \xE6\x9D\xB1\xE4\xBA\xAC Mac \xF0\x9F\x8D\x8E\""},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\0\x01\x1f\x7f/", 5), "\"\\u0000\\u0001\\u001f\x7f/\""},
        {"", R"("")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(connected_reply(c.name), R"({"serverName":)" + c.written + R"(,"type":"connected"})");
        EXPECT_EQ(error_reply(c.name), R"({"message":)" + c.written + R"(,"type":"error"})");
    }
}

TEST(HelloMembers, ThePagesMembersAreReadAndOthersKeepTheirOldMeaning) {
    struct Row {
        const char* text;
        std::optional<std::string> secret, id, proof;
        bool keeps_key;
    };
    const Row rows[] = {
        {R"({"type":"hello","device_name":"P"})", {}, {}, {}, false},
        {R"(["hello","P"])", {}, {}, {}, false},
        {R"({"type":"hello","device_name":"P","pairing_secret":"s","keeps_key":true})", "s", {}, {}, true},
        {R"({"device_id":"i","proof":"f","type":"hello","deviceName":"P","keeps_key":false})", {}, "i", "f", false},
        // Members of other JSON types count as absent, as unknown members always did.
        {R"({"type":"hello","device_name":"P","pairing_secret":5,"device_id":null,"proof":[1],"keeps_key":"yes"})",
         {}, {}, {}, false},
        // Given twice, a member is not trusted either way.
        {R"({"type":"hello","device_name":"P","pairing_secret":"a","pairing_secret":"b","keeps_key":true,"keeps_key":true})",
         {}, {}, {}, false},
        {R"({"type":"hello","device_name":"P","proof":"\u0041"})", {}, {}, "A", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const auto decoded = parse_client_message(row.text);
        ASSERT_TRUE(decoded) << decoded.error().message;
        const auto& hello = std::get<ClientMessage::Hello>(decoded->kind);
        EXPECT_EQ(hello.device_name, "P");
        EXPECT_EQ(hello.pairing_secret, row.secret);
        EXPECT_EQ(hello.device_id, row.id);
        EXPECT_EQ(hello.proof, row.proof);
        EXPECT_EQ(hello.keeps_key, row.keeps_key);
    }
    // Other kinds ignore the members, as before.
    EXPECT_TRUE(parse_client_message(R"({"type":"zoom","delta":1,"proof":"x","pairing_secret":3})"));
    // Only the key's public name is ever sent, and only inside the page's channel.
    EXPECT_EQ(connected_reply_with_device_id("Mac", "id1"), R"({"deviceId":"id1","serverName":"Mac","type":"connected"})");
}

TEST(ButtonModifiers, ThePagesListIsReadAndAnythingElseCountsAsAbsent) {
    struct Row {
        const char* text;
        std::vector<std::string> modifiers;
    };
    const Row rows[] = {
        {R"({"type":"mouse_button","button":"left","action":"click"})", {}},
        {R"(["mouse_button","left","click"])", {}},
        {R"({"type":"mouse_button","button":"left","action":"click","modifiers":["ctrl","Shift"]})", {"ctrl", "Shift"}},
        {R"({"modifiers":["ctrl"],"action":"down","button":"left","type":"mouse_button"})", {"ctrl"}},
        {R"({"type":"mouse_button","button":"left","action":"click","modifiers":[]})", {}},
        // Another JSON type, or a list holding one, is no list of names: the click as it always was.
        {R"({"type":"mouse_button","button":"left","action":"click","modifiers":"ctrl"})", {}},
        {R"({"type":"mouse_button","button":"left","action":"click","modifiers":["ctrl",1]})", {}},
        {R"({"type":"mouse_button","button":"left","action":"click","modifiers":[{"ctrl":null}]})", {}},
        {R"({"type":"mouse_button","button":"left","action":"click","modifiers":null})", {}},
        // Given twice, it is not trusted either way.
        {R"({"type":"mouse_button","button":"left","action":"click","modifiers":["alt"],"modifiers":["alt"]})", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const auto decoded = parse_client_message(row.text);
        ASSERT_TRUE(decoded) << decoded.error().message;
        EXPECT_EQ(std::get<ClientMessage::MouseButton>(decoded->kind).modifiers, row.modifiers);
    }
    // Other kinds ignore the member, and the message's own faults are still found.
    EXPECT_TRUE(parse_client_message(R"({"type":"key_tap","key":"a","modifiers":["ctrl"]})"));
    EXPECT_FALSE(parse_client_message(R"({"type":"mouse_button","button":"Left","action":"click","modifiers":[]})"));
}

}  // namespace
}  // namespace tovarek
