#include <gtest/gtest.h>

#include "core/utf8.h"
#include "input/applescript.h"
#include "input/keys.h"
#include "input/text.h"
#include "input/worker.h"
#include "unit/recording_commands.h"

namespace tovarek {
namespace {

const std::string key_code = "tell application \"System Events\" to key code ";
const std::string keystroke = "tell application \"System Events\" to keystroke ";

class KeyActions : public testing::RecordingCommands {
protected:
    void send(ClientMessage::Kind kind) { worker.handle(ClientMessage{std::move(kind)}); }

    // Runs since the last look.
    Runs take() {
        auto all = runs();
        Runs fresh(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
        seen = all.size();
        return fresh;
    }

    InputWorker worker;
    std::size_t seen = 0;
};

TEST_F(KeyActions, KeyTapsRunTheirScripts) {
    struct Case {
        std::string key;
        std::optional<std::string> script;  // nothing: refused without a run
    };
    const Case cases[] = {
        {"Enter", key_code + "36"},
        {"ENTER", key_code + "36"},
        {"return", key_code + "36"},
        {"Escape", key_code + "53"},
        {"esc", key_code + "53"},
        {"up", key_code + "126"},
        {"down", key_code + "125"},
        {"left", key_code + "123"},
        {"Right", key_code + "124"},
        {"tab", key_code + "48"},
        {"space", key_code + "49"},
        {"backspace", key_code + "51"},
        {"Delete", key_code + "117"},
        {"=", key_code + "24"},
        {"+", key_code + "24"},
        {"-", key_code + "27"},
        {"_", key_code + "27"},
        {"A", keystroke + "\"a\""},
        {" ", keystroke + "\" \""},
        {"\"", keystroke + "\"\\\"\""},
        {"\\", keystroke + "\"\\\\\""},
        {"\xC3\xA4", std::nullopt},  // a-umlaut: one character, two bytes
        {"F5", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(send_macos_key_tap(c.key).ok(), c.script.has_value()) << c.key;
        EXPECT_EQ(take(), c.script ? Runs{osascript(*c.script)} : Runs{}) << c.key;
    }
}

TEST_F(KeyActions, KeyTapFailsWhenTheScriptFails) {
    status(1);
    EXPECT_FALSE(send_macos_key_tap("enter").ok());
    EXPECT_FALSE(send_macos_key_tap("x").ok());
    EXPECT_EQ(take().size(), 2u);
    // A failure is dropped and the next message still runs.
    send(ClientMessage::KeyTap{"x"});
    send(ClientMessage::KeyTap{"y"});
    EXPECT_EQ(take(), (Runs{osascript(keystroke + "\"x\""), osascript(keystroke + "\"y\"")}));
}

TEST_F(KeyActions, ShortcutsSplitModifiersFromTheLastMainKey) {
    struct Case {
        std::vector<std::string> keys;
        std::optional<std::string> script;
    };
    const Case cases[] = {
        {{"cmd", "c"}, keystroke + "\"c\" using {command down}"},
        {{"Cmd", "Shift", "Tab"}, key_code + "48 using {command down, shift down}"},
        {{"meta", "space"}, key_code + "49 using {command down}"},
        {{"alt", "meta", "="}, key_code + "24 using {option down, command down}"},
        {{"meta", "alt", "ctrl", "d"}, keystroke + "\"d\" using {command down, option down, control down}"},
        {{"shift", "A"}, keystroke + "\"a\" using {shift down}"},
        {{"a", "b"}, keystroke + "\"b\""},
        {{"cmd", "cmd", "q"}, keystroke + "\"q\" using {command down, command down}"},
        {{"fn", "f"}, keystroke + "\"f\""},
        {{"CMD", "CONTROL", "super", "Option", "x"},
         keystroke + "\"x\" using {command down, control down, command down, option down}"},
        {{"x", "command"}, keystroke + "\"x\" using {command down}"},
        {{"ctrl"}, std::nullopt},
        {{}, std::nullopt},
        {{"cmd", "F4"}, std::nullopt},
        {{"cmd", ""}, std::nullopt},
        {{"cmd", "\xC3\xA4"}, std::nullopt},
    };
    for (const auto& c : cases) {
        send(ClientMessage::Shortcut{c.keys});
        EXPECT_EQ(take(), c.script ? Runs{osascript(*c.script)} : Runs{}) << ::testing::PrintToString(c.keys);
    }
}

TEST_F(KeyActions, TextIsTypedWholeAsReceived) {
    const std::string cases[][2] = {
        {"Hello World", "\"Hello World\""},
        {"say \"hi\" \\o/\nline\ttab", "\"say \\\"hi\\\" \\\\o/\nline\ttab\""},
        {"", "\"\""},
        {"Gr\xC3\xBC\xC3\x9F" "e", "\"Gr\xC3\xBC\xC3\x9F" "e\""},
    };
    for (const auto& [text, literal] : cases) {
        send(ClientMessage::TextInput{text});
        EXPECT_EQ(take(), Runs{osascript(keystroke + literal)}) << text;
    }
}

TEST_F(KeyActions, DeleteBackwardTapsOnceEachAndStopsAtTheFirstFailure) {
    const auto backspace = osascript(key_code + "51");
    send(ClientMessage::DeleteBackward{0});
    EXPECT_EQ(take(), Runs{});
    send(ClientMessage::DeleteBackward{3});
    EXPECT_EQ(take(), (Runs{backspace, backspace, backspace}));

    fail_at(5);  // the second tap of the next message
    send(ClientMessage::DeleteBackward{3});
    EXPECT_EQ(take(), (Runs{backspace, backspace}));
}

// The literal of a keystroke script, its escapes resolved; "(bad)" for anything else.
std::string typed_text(const std::string& script) {
    const std::string head = keystroke + "\"";
    if (script.rfind(head, 0) != 0 || script.size() < head.size() + 1 || script.back() != '"') return "(bad)";
    const std::string_view literal(script.data() + head.size(), script.size() - head.size() - 1);
    std::string out;
    for (std::size_t i = 0; i < literal.size(); ++i) {
        if (literal[i] == '\\') {
            if (++i == literal.size() || (literal[i] != '\\' && literal[i] != '"')) return "(bad)";
        } else if (literal[i] == '"') {
            return "(bad)";
        }
        out += literal[i];
    }
    return out;
}

TEST_F(KeyActions, LongTextArrivesWholeInBoundedScriptsInOrder) {
    // 200 KiB of one-, two-, three- and four-byte characters, quotes and backslashes, so that
    // pieces end at every kind of boundary.
    std::string text;
    const std::string bits[] = {"a", "\"", "\\", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\n", "xyz"};
    for (std::size_t i = 0; text.size() < 200 * 1024; ++i) text += bits[(i * 7 + i / 5) % std::size(bits)];
    send(ClientMessage::TextInput{text});
    const Runs runs = take();
    ASSERT_GT(runs.size(), 12u);
    std::string joined;
    for (const auto& run : runs) {
        ASSERT_EQ(run.size(), 3u);
        EXPECT_LE(run[2].size(), max_keystroke_script_bytes);
        const std::string piece = typed_text(run[2]);
        ASSERT_NE(piece, "(bad)") << run[2].substr(0, 80);
        EXPECT_TRUE(is_valid_utf8(piece));
        joined += piece;
    }
    EXPECT_EQ(joined, text);

    // A failing piece stops the rest: the second fails, no third runs.
    fail_at(static_cast<int>(seen) + 2);
    send(ClientMessage::TextInput{text});
    EXPECT_EQ(take().size(), 2u);
}

TEST(KeystrokePieces, SplitBetweenCodePointsWithinTheLimit) {
    const std::size_t overhead = script_text(KeyAction{std::string(), {}}).size();
    struct Case {
        std::string text;
        std::size_t room;  // bytes of escaped literal per script
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"", 4, {""}},
        {"abcd", 4, {"abcd"}},
        {"abcde", 4, {"abcd", "e"}},
        {"ab\"c", 4, {"ab\"", "c"}},            // the quote takes two bytes
        {"ab\"c", 3, {"ab", "\"c"}},            // ... which do not fit beside "ab"
        {"\\\\\\", 4, {"\\\\", "\\"}},       // two escaped backslashes fill a script
        {"a\xE2\x82\xAC" "b", 4, {"a\xE2\x82\xAC", "b"}},
        {"ab\xE2\x82\xAC", 4, {"ab", "\xE2\x82\xAC"}},  // never inside a character
    };
    for (const auto& c : cases) {
        const auto pieces = keystroke_pieces(c.text, overhead + c.room);
        EXPECT_EQ(std::vector<std::string>(pieces.begin(), pieces.end()), c.pieces) << c.text;
    }
}

TEST_F(KeyActions, BackspaceTapsAreCapped) {
    EXPECT_EQ(max_delete_taps, 10'000u);
    const auto backspace = osascript(key_code + "51");
    struct Case {
        std::uint64_t count;
        std::size_t taps;
    };
    const Case cases[] = {{0, 0}, {3, 3}, {5, 5}, {6, 5}, {UINT64_MAX, 5}};
    for (const auto& c : cases) {
        EXPECT_TRUE(tap_backspace(c.count, 5).ok()) << c.count;
        EXPECT_EQ(take(), Runs(c.taps, backspace)) << c.count;
    }
}

TEST_F(KeyActions, ZoomRunsAtMostThreeStepsAndCarriesOnlyTheFraction) {
    const auto zoom_in = osascript(key_code + "24 using {option down, command down}");
    const auto zoom_out = osascript(key_code + "27 using {option down, command down}");
    struct Case {
        double delta;
        Runs runs;
        double remainder;
    };
    const Case cases[] = {
        {100, {zoom_in, zoom_in, zoom_in}, 0},
        {-30, {zoom_out}, -0.5},
        {10, {}, 0.5},
    };
    for (const auto& c : cases) {
        worker.zoom_remainder = 0;
        send(ClientMessage::Zoom{c.delta});
        EXPECT_EQ(take(), c.runs) << c.delta;
        EXPECT_DOUBLE_EQ(worker.zoom_remainder, c.remainder) << c.delta;
    }
    // A failing step does not stop the others.
    worker.zoom_remainder = 0;
    fail_at(static_cast<int>(seen) + 1);
    send(ClientMessage::Zoom{-60});
    EXPECT_EQ(take(), (Runs{zoom_out, zoom_out, zoom_out}));
}

}  // namespace
}  // namespace tovarek
