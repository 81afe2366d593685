#include "protocol/protocol.h"

#include <array>
#include <charconv>
#include <optional>
#include <utility>

#include "protocol/json.h"
#include "protocol/json_reader.h"

namespace tovarek {
namespace {

using json::detail::Number;
using json::detail::NumberKind;
using json::detail::NumberMode;
using json::detail::Reader;
using Step = Reader::Step;

// The member names the phone may use. The first ten are the fields; "deviceName", last,
// is another spelling of "device_name".
constexpr std::array<std::string_view, 11> member_names = {
    "device_name", "dx", "dy", "delta", "button", "action", "key", "keys", "text", "count", "deviceName",
};
constexpr std::size_t camel_device_name = 10;

// The touchpad page's optional members: the hello's four and a button's modifiers; other kinds
// ignore them, as any unknown member. PageExtra names each one's place in page_extras.
enum PageExtra : std::uint8_t { extra_pairing_secret, extra_device_id, extra_proof, extra_keeps_key, extra_modifiers };
constexpr std::array<std::string_view, 5> page_extras = {"pairing_secret", "device_id", "proof", "keeps_key",
                                                         "modifiers"};
static_assert(page_extras[extra_pairing_secret] == "pairing_secret" && page_extras[extra_device_id] == "device_id" &&
              page_extras[extra_proof] == "proof" && page_extras[extra_keeps_key] == "keeps_key" &&
              page_extras[extra_modifiers] == "modifiers");

enum Field : std::uint8_t { device_name, dx, dy, delta, button, action, key, keys, text, count };

struct KindInfo {
    std::string_view tag;
    std::string_view name;
    int field_count;
    std::array<Field, 2> fields;
};

// In the order of ClientMessage::Kind's alternatives.
constexpr std::array<KindInfo, 10> kinds = {{
    {"hello", "Hello", 1, {device_name}},
    {"pointer_move", "PointerMove", 2, {dx, dy}},
    {"scroll", "Scroll", 2, {dx, dy}},
    {"zoom", "Zoom", 1, {delta}},
    {"mouse_button", "MouseButton", 2, {button, action}},
    {"key_tap", "KeyTap", 1, {key}},
    {"shortcut", "Shortcut", 1, {keys}},
    {"text_input", "TextInput", 1, {text}},
    {"delete_backward", "DeleteBackward", 1, {count}},
    {"system_action", "SystemAction", 1, {action}},
}};
static_assert(kinds.size() == std::variant_size_v<ClientMessage::Kind>);

constexpr std::array<std::string_view, 10> tags = [] {
    std::array<std::string_view, 10> out{};
    for (std::size_t i = 0; i < kinds.size(); ++i) out[i] = kinds[i].tag;
    return out;
}();

constexpr std::array<std::string_view, 3> button_names = {"left", "right", "middle"};
constexpr std::array<std::string_view, 3> mouse_action_names = {"down", "up", "click"};
constexpr std::array<std::string_view, 15> system_action_names = {
    "mission_control", "spotlight", "screenshot", "dictation", "do_not_disturb",
    "app_switch_next", "app_switch_previous", "volume_up", "volume_down", "volume_mute",
    "brightness_up", "brightness_down", "media_play_pause", "media_next", "media_previous",
};

template <std::size_t N>
std::optional<std::size_t> find(const std::array<std::string_view, N>& names, std::string_view s) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == s) return i;
    }
    return std::nullopt;
}

template <std::size_t... I>
ClientMessage::Kind make_kind(std::size_t index, std::index_sequence<I...>) {
    ClientMessage::Kind kind;
    ((index == I ? (void)kind.emplace<I>() : void()), ...);
    return kind;
}

bool is_number_start(char c) { return c == '-' || (c >= '0' && c <= '9'); }

std::string field_text(const KindInfo& kind) {
    return "struct variant ClientMessage::" + std::string(kind.name) + " with " +
           (kind.field_count == 1 ? "1 element" : std::to_string(kind.field_count) + " elements");
}

// A member set aside until the object closes and its kind is known.
struct Member {
    std::size_t name;  // index into member_names
    std::size_t key_at;
    std::size_t value_at;
};

struct Decoder {
    std::string_view text;
    Reader reader{text};
    std::string scratch{};

    bool decode(ClientMessage& out);
    bool decode_object(ClientMessage& out);
    bool decode_array(ClientMessage& out);
    bool read_tag(std::size_t& kind);

    bool convert(ClientMessage::Kind& kind, int position, std::size_t at);
    bool to_number(std::size_t at, double& out);
    bool to_count(std::size_t at, std::uint64_t& out);
    bool to_string(std::size_t at, std::string& out);
    bool to_strings(std::size_t at, std::vector<std::string>& out);
    bool to_optional_strings(std::size_t at, std::vector<std::string>& out);
    template <class E, std::size_t N>
    bool to_enum(std::size_t at, const std::array<std::string_view, N>& names, E& out);
    template <std::size_t N>
    bool to_variant(std::string_view s, std::size_t at, const std::array<std::string_view, N>& names,
                    std::size_t& out);

    bool invalid_type(std::size_t at, std::string_view what) {
        return reader.fail("invalid type: " + json::detail::describe_value(text, at) + ", expected " + std::string(what), at);
    }
    bool invalid_value(std::size_t at, std::string_view what) {
        return reader.fail("invalid value: " + json::detail::describe_value(text, at) + ", expected " + std::string(what), at);
    }
};

bool Decoder::decode(ClientMessage& out) {
    const int c = reader.peek_token();
    if (c == '{') return decode_object(out);
    if (c == '[') return decode_array(out);
    const std::size_t at = reader.pos();
    if (!reader.read_value(nullptr)) return false;
    return invalid_type(at, "internally tagged enum ClientMessage");
}

// The tag is checked as soon as it is read; the other members wait for the closing brace,
// since the tag may come last.
bool Decoder::decode_object(ClientMessage& out) {
    if (!reader.enter(reader.pos())) return false;
    reader.advance();
    std::optional<std::size_t> kind;
    // A name met a third time cannot change the outcome: its second use already fails.
    std::array<Member, 2 * member_names.size()> members{};
    std::size_t member_count = 0;
    std::array<std::uint8_t, member_names.size()> uses{};
    std::array<std::size_t, page_extras.size()> extra_at{};
    std::array<std::uint8_t, page_extras.size()> extra_uses{};
    bool first = true;
    for (;;) {
        const Step step = reader.next_member(first);
        if (step == Step::fault) return false;
        if (step == Step::end) break;
        const std::size_t key_at = reader.pos();
        std::string_view key;
        if (!reader.read_string(key, scratch)) return false;
        if (key == "type") {
            if (kind) return reader.fail("duplicate field `type`", key_at);
            std::size_t tag = 0;
            if (!reader.read_colon() || !read_tag(tag)) return false;
            kind = tag;
            continue;
        }
        const auto name = find(member_names, key);
        if (!reader.read_colon()) return false;
        reader.peek_token();
        const std::size_t value_at = reader.pos();
        if (!reader.read_value(nullptr)) return false;
        if (name && uses[*name] < 2) {
            ++uses[*name];
            members[member_count++] = {*name, key_at, value_at};
        } else if (const auto extra = find(page_extras, key); extra && extra_uses[*extra] < 2) {
            ++extra_uses[*extra];
            extra_at[*extra] = value_at;
        }
    }
    const std::size_t close = reader.pos() - 1;
    reader.leave();
    if (!kind) return reader.fail("missing field `type`", close);

    const KindInfo& info = kinds[*kind];
    out.kind = make_kind(*kind, std::make_index_sequence<kinds.size()>());
    std::array<bool, 2> have{};
    for (std::size_t m = 0; m < member_count; ++m) {
        const Field field = members[m].name == camel_device_name ? device_name : Field(members[m].name);
        int position = -1;
        for (int p = 0; p < info.field_count; ++p) {
            if (info.fields[p] == field) position = p;
        }
        if (position < 0) continue;
        if (have[position]) {
            return reader.fail("duplicate field `" + std::string(member_names[field]) + "`", members[m].key_at);
        }
        if (!convert(out.kind, position, members[m].value_at)) return false;
        have[position] = true;
    }
    for (int p = 0; p < info.field_count; ++p) {
        if (!have[p]) return reader.fail("missing field `" + std::string(member_names[info.fields[p]]) + "`", close);
    }
    if (auto* hello = std::get_if<ClientMessage::Hello>(&out.kind)) {
        // A member given twice is not trusted either way.
        const auto string_at = [&](PageExtra e, std::optional<std::string>& out_value) {
            if (extra_uses[e] != 1 || text[extra_at[e]] != '"') return true;
            return to_string(extra_at[e], out_value.emplace());
        };
        if (!string_at(extra_pairing_secret, hello->pairing_secret) || !string_at(extra_device_id, hello->device_id) ||
            !string_at(extra_proof, hello->proof)) {
            return false;
        }
        hello->keeps_key = extra_uses[extra_keeps_key] == 1 && text[extra_at[extra_keeps_key]] == 't';
    }
    if (auto* button_message = std::get_if<ClientMessage::MouseButton>(&out.kind)) {
        if (extra_uses[extra_modifiers] == 1 && !to_optional_strings(extra_at[extra_modifiers], button_message->modifiers)) {
            return false;
        }
    }
    reader.seek(close + 1);
    return reader.finish();
}

// ["tag", field, ...]: the fields in declaration order, exactly as many as the kind has.
bool Decoder::decode_array(ClientMessage& out) {
    if (!reader.enter(reader.pos())) return false;
    reader.advance();
    bool first = true;
    Step step = reader.next_element(first);
    if (step == Step::fault) return false;
    if (step == Step::end) return reader.fail("missing field `type`", reader.pos() - 1);
    std::size_t kind = 0;
    if (!read_tag(kind)) return false;
    std::array<std::size_t, 3> elements{};
    std::size_t element_count = 0;
    while ((step = reader.next_element(first)) == Step::item) {
        if (element_count < elements.size()) elements[element_count] = reader.pos();
        ++element_count;
        if (!reader.read_value(nullptr)) return false;
    }
    if (step == Step::fault) return false;
    const std::size_t close = reader.pos() - 1;
    reader.leave();

    const KindInfo& info = kinds[kind];
    const auto field_count = static_cast<std::size_t>(info.field_count);
    out.kind = make_kind(kind, std::make_index_sequence<kinds.size()>());
    for (std::size_t p = 0; p < field_count; ++p) {
        if (p >= element_count) {
            return reader.fail("invalid length " + std::to_string(p) + ", expected " + field_text(info), close);
        }
        if (!convert(out.kind, static_cast<int>(p), elements[p])) return false;
    }
    if (element_count > field_count) {
        return reader.fail("invalid length " + std::to_string(element_count) + ", expected " + field_text(info),
                           elements[field_count]);
    }
    reader.seek(close + 1);
    return reader.finish();
}

bool Decoder::read_tag(std::size_t& kind) {
    const int c = reader.peek_token();
    const std::size_t at = reader.pos();
    if (c == '"') {
        std::string_view s;
        return reader.read_string(s, scratch) && to_variant(s, at, tags, kind);
    }
    // A scalar's own syntax faults come first; a container is not read at all.
    if (c != '{' && c != '[' && !reader.read_value(nullptr)) return false;
    return invalid_type(at, "variant identifier");
}

template <std::size_t N>
bool Decoder::to_variant(std::string_view s, std::size_t at, const std::array<std::string_view, N>& names,
                         std::size_t& out) {
    if (const auto index = find(names, s)) {
        out = *index;
        return true;
    }
    std::string fault = "unknown variant `" + std::string(s) + "`, expected one of ";
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) fault += ", ";
        fault += '`';
        fault += names[i];
        fault += '`';
    }
    return reader.fail(std::move(fault), at);
}

// The conversions below run after the whole message was checked: they only look at values.
bool Decoder::convert(ClientMessage::Kind& kind, int position, std::size_t at) {
    struct Setter {
        Decoder& d;
        int position;
        std::size_t at;
        bool operator()(ClientMessage::Hello& m) { return d.to_string(at, m.device_name); }
        bool operator()(ClientMessage::PointerMove& m) { return d.to_number(at, position == 0 ? m.dx : m.dy); }
        bool operator()(ClientMessage::Scroll& m) { return d.to_number(at, position == 0 ? m.dx : m.dy); }
        bool operator()(ClientMessage::Zoom& m) { return d.to_number(at, m.delta); }
        bool operator()(ClientMessage::MouseButton& m) {
            return position == 0 ? d.to_enum(at, button_names, m.button) : d.to_enum(at, mouse_action_names, m.action);
        }
        bool operator()(ClientMessage::KeyTap& m) { return d.to_string(at, m.key); }
        bool operator()(ClientMessage::Shortcut& m) { return d.to_strings(at, m.keys); }
        bool operator()(ClientMessage::TextInput& m) { return d.to_string(at, m.text); }
        bool operator()(ClientMessage::DeleteBackward& m) { return d.to_count(at, m.count); }
        bool operator()(ClientMessage::SystemAction& m) { return d.to_enum(at, system_action_names, m.action); }
    };
    return std::visit(Setter{*this, position, at}, kind);
}

bool Decoder::to_number(std::size_t at, double& out) {
    if (!is_number_start(text[at])) return invalid_type(at, "f64");
    Number number;
    reader.seek(at);
    if (!reader.read_number(number)) return false;
    out = number.value;
    return true;
}

bool Decoder::to_count(std::size_t at, std::uint64_t& out) {
    if (!is_number_start(text[at])) return invalid_type(at, "u64");
    Number number;
    reader.seek(at);
    if (!reader.read_number(number, NumberMode::check)) return false;
    switch (json::detail::number_kind(number)) {
    case NumberKind::unsigned_integer:
        std::from_chars(number.text.data(), number.text.data() + number.text.size(), out);
        return true;
    case NumberKind::signed_integer: return invalid_value(at, "u64");
    case NumberKind::floating_point: break;
    }
    return invalid_type(at, "u64");
}

bool Decoder::to_string(std::size_t at, std::string& out) {
    if (text[at] != '"') return invalid_type(at, "a string");
    reader.seek(at);
    std::string_view s;
    if (!reader.read_string(s, out)) return false;
    if (s.data() != out.data()) out.assign(s);
    return true;
}

bool Decoder::to_strings(std::size_t at, std::vector<std::string>& out) {
    if (text[at] != '[') return invalid_type(at, "a sequence");
    reader.seek(at + 1);
    bool first = true;
    for (;;) {
        const Step step = reader.next_element(first);
        if (step != Step::item) return step == Step::end;
        const std::size_t element = reader.pos();
        if (text[element] != '"') return invalid_type(element, "a string");
        if (!to_string(element, out.emplace_back())) return false;
    }
}

// An optional list of strings: anything else, a list holding another value too, counts as
// absent (out left empty), as an unknown member would. False only when the text is broken.
bool Decoder::to_optional_strings(std::size_t at, std::vector<std::string>& out) {
    if (text[at] != '[') return true;
    reader.seek(at + 1);
    bool first = true;
    for (;;) {
        const Step step = reader.next_element(first);
        if (step != Step::item) return step == Step::end;
        const std::size_t element = reader.pos();
        if (text[element] != '"') {
            out.clear();
            return true;
        }
        if (!to_string(element, out.emplace_back())) return false;
    }
}

// A name as a string, or a one-member object {"name": null} / {"name": {}}.
template <class E, std::size_t N>
bool Decoder::to_enum(std::size_t at, const std::array<std::string_view, N>& names, E& out) {
    std::size_t index = 0;
    const char c = text[at];
    if (c == '"') {
        std::string_view s;
        reader.seek(at);
        if (!reader.read_string(s, scratch) || !to_variant(s, at, names, index)) return false;
        out = static_cast<E>(index);
        return true;
    }
    if (is_number_start(c)) {
        Number number;
        reader.seek(at);
        if (!reader.read_number(number, NumberMode::check)) return false;
        const std::string what = "variant index 0 <= i < " + std::to_string(N);
        return json::detail::number_kind(number) == NumberKind::unsigned_integer ? invalid_value(at, what)
                                                                                 : invalid_type(at, what);
    }
    if (c != '{') return invalid_type(at, "variant identifier");

    reader.seek(at + 1);
    bool first = true;
    std::size_t member_count = 0, key_at = 0, value_at = 0;
    for (Step step; (step = reader.next_member(first)) != Step::end;) {
        if (step == Step::fault) return false;
        if (++member_count == 1) key_at = reader.pos();
        if (!reader.skip_string() || !reader.read_colon()) return false;
        reader.peek_token();
        if (member_count == 1) value_at = reader.pos();
        if (!reader.read_value(nullptr)) return false;
    }
    if (member_count != 1) return invalid_value(at, "map with a single key");
    std::string_view s;
    reader.seek(key_at);
    if (!reader.read_string(s, scratch) || !to_variant(s, key_at, names, index)) return false;
    bool unit = text[value_at] == 'n';
    if (text[value_at] == '{') {
        reader.seek(value_at + 1);
        bool inner_first = true;
        unit = reader.next_member(inner_first) == Step::end;
    }
    if (!unit) return invalid_type(value_at, "unit");
    out = static_cast<E>(index);
    return true;
}

}  // namespace

Result<ClientMessage> parse_client_message(std::string_view text) {
    Decoder decoder{text};
    ClientMessage message;
    if (decoder.decode(message)) return message;
    return Error{decoder.reader.description()};
}

std::string connected_reply(std::string_view server_name) {
    std::string out = "{\"serverName\":";
    json::append_quoted(out, server_name);
    out += ",\"type\":\"connected\"}";
    return out;
}

std::string connected_reply_with_device_id(std::string_view server_name, std::string_view device_id) {
    std::string out = "{\"deviceId\":";
    json::append_quoted(out, device_id);
    out += ",\"serverName\":";
    json::append_quoted(out, server_name);
    out += ",\"type\":\"connected\"}";
    return out;
}

std::string error_reply(std::string_view message) {
    std::string out = "{\"message\":";
    json::append_quoted(out, message);
    out += ",\"type\":\"error\"}";
    return out;
}

}  // namespace tovarek
