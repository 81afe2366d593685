// Every script the agent can write reads back in the Linux helper as the keys it meant.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "core/utf8.h"
#include "input/keys.h"
#include "input/system_actions.h"
#include "input/text.h"
#include "platform/keysyms/key_tables.h"
#include "protocol/script_parser.h"
#include "protocol/script_writer.h"

namespace tovarek {
namespace {

// The script as the agent writes it, read by the helper, and whether the helper has keys for it.
void expect_round_trip(const KeyAction& action, const std::string& what) {
    // The text the agent would send; parsing it must give back exactly one Script that holds the
    // same action.
    const std::string text = script_text(action);
    const auto parsed = parse_script(text);
    ASSERT_TRUE(parsed.ok()) << what << ": " << text << ": " << parsed.error().message;
    EXPECT_EQ(*parsed, Script{action}) << what << ": " << text;
    // A named key must map to an X keysym unless it is fn; a text key is checked one code point at
    // a time.
    if (const auto* code = std::get_if<MacKeyCode>(&action.key)) {
        // The fn key has no X counterpart: the helper refuses it as macOS would ignore it.
        EXPECT_EQ(keysym_for_key_code(*code).has_value(), *code != MacKeyCode::fn) << what;
    } else {
        std::string_view rest = std::get<std::string>(action.key);
        while (!rest.empty()) {
            // decode_next reads one UTF-8 sequence and reports its byte length; removing that many
            // bytes steps to the next, so a multi-byte character is checked as one code point.
            const auto next = decode_next(rest);
            EXPECT_TRUE(keysym_for_character(next.code_point)) << what << ": U+" << std::hex << static_cast<unsigned>(next.code_point);
            rest.remove_prefix(next.length);
        }
    }
}

TEST(ScriptRoundTrip, EveryKeyTap) {
    // Synonyms such as esc and escape or enter and return, plus names in other letter cases.
    std::vector<std::string> names = {"up", "down", "left", "right", "tab", "esc", "escape", "enter",
                                      "return", "space", "backspace", "delete", "ENTER", "Tab"};
    // Adds each printable ASCII character as a one-character name, from space (0x20) through 0x7E;
    // 0x7F is left out.
    for (char c = 0x20; c < 0x7F; ++c) names.emplace_back(1, c);
    for (const auto& name : names) {
        const auto action = key_action(name, {});
        ASSERT_TRUE(action) << name;
        expect_round_trip(*action, "key " + name);
    }
}

TEST(ScriptRoundTrip, EveryShortcutModifier) {
    const std::vector<std::string> modifiers = {"cmd", "meta", "super", "command", "alt", "option",
                                                "ctrl", "control", "shift", "CMD", "Shift"};
    for (const auto& modifier : modifiers) {
        // The keys include a double quote and a backslash, which need escaping inside a script,
        // besides a named key and punctuation.
        for (const std::string key : {"c", "tab", "=", "\"", "\\"}) {
            const auto action = shortcut_action({modifier, key});
            ASSERT_TRUE(action) << modifier << "+" << key;
            expect_round_trip(*action, modifier + "+" + key);
        }
    }
    // cmd appears twice in one shortcut, and the result must still round-trip.
    const auto all = shortcut_action({"cmd", "alt", "ctrl", "shift", "cmd", "space"});
    ASSERT_TRUE(all);
    expect_round_trip(*all, "every modifier, one twice");
    expect_round_trip(zoom_keys(1), "zoom in");
    expect_round_trip(zoom_keys(-1), "zoom out");
}

TEST(ScriptRoundTrip, EverySystemAction) {
    // Walks the SystemAction values from 0 up to media_previous by casting the index; actions with
    // no fixed keys return nothing and are skipped.
    for (int i = 0; i <= static_cast<int>(SystemAction::media_previous); ++i) {
        const auto action = static_cast<SystemAction>(i);
        if (const auto keys = system_action_keys(action)) expect_round_trip(*keys, "system action " + std::to_string(i));
    }
    for (const MuteState state : {MuteState::muted, MuteState::unmuted}) {
        // Mute is a script, not keys, so it is checked as a VolumeScript.
        const auto parsed = parse_script(set_mute_script(state));
        ASSERT_TRUE(parsed.ok());
        EXPECT_EQ(*parsed, Script{state == MuteState::muted ? VolumeScript::mute : VolumeScript::unmute});
    }
    const auto query = parse_script(std::string(volume_script_text(VolumeScript::query_muted)));
    ASSERT_TRUE(query.ok());
    EXPECT_EQ(*query, Script{VolumeScript::query_muted});
}

TEST(ScriptRoundTrip, TextWithQuotesAndBackslashes) {
    // Empty text, a lone quote and a lone backslash, mixed escapes, a trailing backslash, text
    // that looks like script syntax, and UTF-8 sequences of two, three and four bytes.
    const std::string texts[] = {
        "",
        "plain",
        "\"",
        "\\",
        "\\\"",
        "\"\\\"\\\\\"",
        "say \"hi\" \\o/\nline\ttab",
        "ends with a backslash \\",
        "\" using {command down}",
        "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xD0\x96 \xF0\x9F\x98\x80",
    };
    for (const auto& text : texts) expect_round_trip({text, {}}, "text " + text);

    // A long text's pieces, each cut between code points.
    std::string long_text;
    while (long_text.size() < 64 * 1024) long_text += "\\\"\xF0\x9F\x98\x80\xC3\xA9 \"q\\";
    // The repeated mix of escapes and multi-byte characters grows past 64 KiB, so text_pieces must
    // split it; each piece then has to round-trip on its own.
    const auto pieces = text_pieces(long_text);
    ASSERT_GT(pieces.size(), 1u);
    for (const auto piece : pieces) expect_round_trip({std::string(piece), {}}, "a piece of a long text");
}

}  // namespace
}  // namespace tovarek
