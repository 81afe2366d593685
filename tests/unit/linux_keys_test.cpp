// Every key action the agent can perform has its keys on Linux: the keysyms that every Linux
// device (XTest, the Wayland keyboard, the remote-desktop session) presses.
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

namespace tovarek {
namespace {

// Whether the Linux devices have keys for the action.
void expect_keys(const KeyAction& action, const std::string& what) {
    for (const Modifier modifier : action.modifiers) {
        // fn adds nothing on Linux; every other modifier is an X modifier key.
        EXPECT_EQ(x_modifier_for(modifier).has_value(), modifier != Modifier::fn) << what;
    }
    if (const auto* code = std::get_if<MacKeyCode>(&action.key)) {
        // The fn key has no X counterpart: the devices refuse it as macOS would ignore it.
        EXPECT_EQ(keysym_for_key_code(*code).has_value(), *code != MacKeyCode::fn) << what;
    } else {
        std::string_view rest = std::get<std::string>(action.key);
        while (!rest.empty()) {
            const auto next = decode_next(rest);
            EXPECT_TRUE(keysym_for_character(next.code_point)) << what << ": U+" << std::hex << static_cast<unsigned>(next.code_point);
            rest.remove_prefix(next.length);
        }
    }
}

TEST(LinuxKeys, EveryKeyTap) {
    std::vector<std::string> names = {"up", "down", "left", "right", "tab", "esc", "escape", "enter",
                                      "return", "space", "backspace", "forward_delete", "ENTER", "Tab"};
    for (char c = 0x20; c < 0x7F; ++c) names.emplace_back(1, c);
    for (const auto& name : names) {
        const auto action = key_action(name, {});
        ASSERT_TRUE(action) << name;
        expect_keys(*action, "key " + name);
    }
}

TEST(LinuxKeys, EveryShortcutModifier) {
    const std::vector<std::string> modifiers = {"cmd", "meta", "super", "command", "alt", "option",
                                                "ctrl", "control", "shift", "CMD", "Shift"};
    for (const auto& modifier : modifiers) {
        for (const std::string key : {"c", "tab", "=", "\"", "\\"}) {
            const auto action = shortcut_action({modifier, key});
            ASSERT_TRUE(action) << modifier << "+" << key;
            expect_keys(*action, modifier + "+" + key);
        }
    }
    const auto all = shortcut_action({"cmd", "alt", "ctrl", "shift", "cmd", "space"});
    ASSERT_TRUE(all);
    expect_keys(*all, "every modifier, one twice");
    expect_keys(zoom_keys(1), "zoom in");
    expect_keys(zoom_keys(-1), "zoom out");
}

TEST(LinuxKeys, EverySystemAction) {
    for (int i = 0; i <= static_cast<int>(SystemAction::media_previous); ++i) {
        const auto action = static_cast<SystemAction>(i);
        if (const auto keys = system_action_keys(action)) expect_keys(*keys, "system action " + std::to_string(i));
    }
    // The mute toggle's scripts are the ones the Linux osascript helper performs.
    for (const MuteState state : {MuteState::muted, MuteState::unmuted}) {
        const auto parsed = parse_script(set_mute_script(state));
        ASSERT_TRUE(parsed.ok());
        EXPECT_EQ(*parsed, state == MuteState::muted ? VolumeScript::mute : VolumeScript::unmute);
    }
    const auto query = parse_script(std::string(volume_script_text(VolumeScript::query_muted)));
    ASSERT_TRUE(query.ok());
    EXPECT_EQ(*query, VolumeScript::query_muted);
}

TEST(LinuxKeys, TextWithQuotesAndBackslashes) {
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
    for (const auto& text : texts) expect_keys({text, {}}, "text " + text);

    // A long text's pieces, each cut between code points.
    std::string long_text;
    while (long_text.size() < 64 * 1024) long_text += "\\\"\xF0\x9F\x98\x80\xC3\xA9 \"q\\";
    const auto pieces = text_pieces(long_text);
    ASSERT_GT(pieces.size(), 1u);
    for (const auto piece : pieces) expect_keys({std::string(piece), {}}, "a piece of a long text");
}

}  // namespace
}  // namespace tovarek
