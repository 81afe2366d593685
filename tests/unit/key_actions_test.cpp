#include <gtest/gtest.h>

#include "input/keys.h"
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
        {"delete", std::nullopt},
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
