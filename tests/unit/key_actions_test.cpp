// Key taps, shortcuts, text, backspaces and zoom steps reach the platform seam as the keys they
// name, with no process started.
#include <gtest/gtest.h>

#include "core/utf8.h"
#include "fake/fake_platform.h"
#include "input/channel.h"
#include "input/keys.h"
#include "input/text.h"
#include "input/worker.h"
#include "unit/recording_commands.h"

namespace tovarek {
namespace {

using Call = platform::fake::KeyCall;
using Calls = std::vector<Call>;
using M = Modifier;

Call key(MacKeyCode code, Modifiers modifiers = {}) { return {0, Call::Kind::key, {code, std::move(modifiers)}, 1}; }
Call text(std::string typed, Modifiers modifiers = {}) {
    return {0, Call::Kind::text, {std::move(typed), std::move(modifiers)}, 1};
}
Call backspaces(std::uint64_t count) { return {0, Call::Kind::delete_backward, {MacKeyCode::backspace, {}}, count}; }

// The recording osascript is first on PATH throughout: no key may reach it.
class KeyActions : public testing::RecordingCommands {
protected:
    void SetUp() override {
        RecordingCommands::SetUp();
        platform::fake::reset();
        worker.device = platform::open_input_route()->open_device();
        ASSERT_TRUE(worker.device);
    }
    void TearDown() override {
        EXPECT_EQ(runs(), Runs{}) << "a key started a process";
        worker.device.reset();
        platform::fake::reset();
        RecordingCommands::TearDown();
    }

    void send(ClientMessage::Kind kind) { worker.handle(ClientMessage{std::move(kind)}); }

    // Key calls since the last look, without the handle.
    Calls take() {
        auto all = platform::fake::key_calls();
        Calls fresh(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
        seen = all.size();
        for (auto& call : fresh) call.handle = 0;
        return fresh;
    }

    InputWorker worker;
    std::size_t seen = 0;
};

TEST_F(KeyActions, KeyTapsPostTheirKeys) {
    struct Case {
        std::string key;
        std::optional<Call> call;  // nothing: refused without a call
    };
    const Case cases[] = {
        {"Enter", key(MacKeyCode::return_key)},
        {"ENTER", key(MacKeyCode::return_key)},
        {"return", key(MacKeyCode::return_key)},
        {"Escape", key(MacKeyCode::escape)},
        {"esc", key(MacKeyCode::escape)},
        {"up", key(MacKeyCode::up)},
        {"down", key(MacKeyCode::down)},
        {"left", key(MacKeyCode::left)},
        {"Right", key(MacKeyCode::right)},
        {"tab", key(MacKeyCode::tab)},
        {"space", key(MacKeyCode::space)},
        {"backspace", key(MacKeyCode::backspace)},
        // The page's Del key has a name of its own; "delete" is the Mac's label for backspace.
        {"forward_delete", key(MacKeyCode::forward_delete)},
        {"Forward_Delete", key(MacKeyCode::forward_delete)},
        {"delete", std::nullopt},
        {"Delete", std::nullopt},
        {"=", key(MacKeyCode::equal)},
        {"+", key(MacKeyCode::equal)},
        {"-", key(MacKeyCode::minus)},
        {"_", key(MacKeyCode::minus)},
        {"A", text("a")},
        {" ", text(" ")},
        {"\"", text("\"")},
        {"\\", text("\\")},
        {"\xC3\xA4", std::nullopt},  // a-umlaut: one character, two bytes
        {"F5", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(send_macos_key_tap(worker, c.key).ok(), c.call.has_value()) << c.key;
        EXPECT_EQ(take(), c.call ? Calls{*c.call} : Calls{}) << c.key;
    }
}

TEST_F(KeyActions, AFailedTapIsReportedToTheCallerAndDroppedByTheWorker) {
    platform::fake::set_key_failure("the keys were not sent");
    const auto tapped = send_macos_key_tap(worker, "enter");
    ASSERT_FALSE(tapped.ok());
    EXPECT_EQ(tapped.error().message, "the keys were not sent");
    EXPECT_FALSE(send_macos_key_tap(worker, "x").ok());
    take();
    // A failure is dropped and the next message is still performed.
    platform::fake::set_key_failure("the keys were not sent", 3);
    send(ClientMessage::KeyTap{"x"});
    send(ClientMessage::KeyTap{"y"});
    EXPECT_EQ(take(), (Calls{text("x"), text("y")}));
}

TEST_F(KeyActions, WithoutADeviceNothingIsPosted) {
    worker.device.reset();
    EXPECT_FALSE(send_macos_key_tap(worker, "enter").ok());
    send(ClientMessage::TextInput{"abc"});
    send(ClientMessage::DeleteBackward{3});
    send(ClientMessage::Zoom{100});
    EXPECT_EQ(take(), Calls{});
}

TEST_F(KeyActions, ShortcutsSplitModifiersFromTheLastMainKey) {
    struct Case {
        std::vector<std::string> keys;
        std::optional<Call> call;
    };
    const Case cases[] = {
        {{"cmd", "c"}, text("c", {M::command})},
        {{"Cmd", "Shift", "Tab"}, key(MacKeyCode::tab, {M::command, M::shift})},
        {{"meta", "space"}, key(MacKeyCode::space, {M::command})},
        {{"alt", "meta", "="}, key(MacKeyCode::equal, {M::option, M::command})},
        {{"meta", "alt", "ctrl", "d"}, text("d", {M::command, M::option, M::control})},
        {{"shift", "A"}, text("a", {M::shift})},
        {{"a", "b"}, text("b")},
        {{"cmd", "cmd", "q"}, text("q", {M::command, M::command})},
        {{"fn", "f"}, text("f")},
        {{"CMD", "CONTROL", "super", "Option", "x"}, text("x", {M::command, M::control, M::super, M::option})},
        {{"x", "command"}, text("x", {M::command})},
        {{"ctrl"}, std::nullopt},
        {{}, std::nullopt},
        {{"cmd", "F4"}, std::nullopt},
        {{"cmd", ""}, std::nullopt},
        {{"cmd", "\xC3\xA4"}, std::nullopt},
    };
    for (const auto& c : cases) {
        send(ClientMessage::Shortcut{c.keys});
        EXPECT_EQ(take(), c.call ? Calls{*c.call} : Calls{}) << ::testing::PrintToString(c.keys);
    }
}

TEST_F(KeyActions, TextIsTypedAsReceived) {
    const std::string cases[] = {
        "Hello World",
        "say \"hi\" \\o/\nline\ttab",
        "",
        "Gr\xC3\xBC\xC3\x9F" "e \xD0\x96 \xF0\x9F\x98\x80",
    };
    for (const auto& typed : cases) {
        send(ClientMessage::TextInput{typed});
        EXPECT_EQ(take(), Calls{text(typed)}) << typed;
    }
}

TEST_F(KeyActions, LongTextArrivesWholeInBoundedPiecesInOrder) {
    // 200 KiB of one-, two-, three- and four-byte characters, so that pieces end at every kind
    // of boundary.
    std::string long_text;
    const std::string bits[] = {"a", "\"", "\\", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\n", "xyz"};
    for (std::size_t i = 0; long_text.size() < 200 * 1024; ++i) long_text += bits[(i * 7 + i / 5) % std::size(bits)];
    send(ClientMessage::TextInput{long_text});
    const Calls calls = take();
    ASSERT_GT(calls.size(), 12u);
    std::string joined;
    for (const auto& call : calls) {
        ASSERT_EQ(call.kind, Call::Kind::text);
        const auto& piece = std::get<std::string>(call.action.key);
        EXPECT_LE(piece.size(), max_text_piece_bytes);
        EXPECT_TRUE(is_valid_utf8(piece));
        joined += piece;
    }
    EXPECT_EQ(joined, long_text);

    // A failing piece stops the rest: the second fails, no third is asked for.
    platform::fake::set_key_failure("the keys were not sent", seen + 2);
    send(ClientMessage::TextInput{long_text});
    EXPECT_EQ(take().size(), 2u);
}

TEST(TextPieces, SplitBetweenCodePointsWithinTheLimit) {
    struct Case {
        std::string text;
        std::size_t room;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"", 4, {""}},
        {"abcd", 4, {"abcd"}},
        {"abcde", 4, {"abcd", "e"}},
        {"a\xE2\x82\xAC" "b", 4, {"a\xE2\x82\xAC", "b"}},
        {"ab\xE2\x82\xAC", 4, {"ab", "\xE2\x82\xAC"}},  // never inside a character
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 3, {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}},  // one longer than the room
    };
    for (const auto& c : cases) {
        const auto pieces = text_pieces(c.text, c.room);
        EXPECT_EQ(std::vector<std::string>(pieces.begin(), pieces.end()), c.pieces) << c.text;
    }
}

TEST_F(KeyActions, BackspacesAreOneCallCappedAtTenThousand) {
    EXPECT_EQ(max_delete_taps, 10'000u);
    struct Case {
        std::uint64_t count;
        Calls calls;
    };
    const Case cases[] = {
        {0, {}},
        {3, {backspaces(3)}},
        {100, {backspaces(100)}},
        {250, {backspaces(100), backspaces(100), backspaces(50)}},
        {10'001, Calls(100, backspaces(100))},
        {UINT64_MAX, Calls(100, backspaces(100))},
    };
    for (const auto& c : cases) {
        send(ClientMessage::DeleteBackward{c.count});
        EXPECT_EQ(take(), c.calls) << c.count;
    }
}

// A phone that has gone gets no more taps: its channel's sending side is closed.
TEST_F(KeyActions, BackspacesStopOnceThePhoneHasGone) {
    InputChannel channel;
    worker.channel = &channel;
    send(ClientMessage::DeleteBackward{250});
    EXPECT_EQ(take().size(), 3u);
    channel.close_sending();
    send(ClientMessage::DeleteBackward{250});
    EXPECT_EQ(take(), Calls{});
    worker.channel = nullptr;
}

TEST_F(KeyActions, ZoomPostsAtMostThreeStepsAndCarriesOnlyTheFraction) {
    const Call zoom_in = key(MacKeyCode::equal, {M::option, M::command});
    const Call zoom_out = key(MacKeyCode::minus, {M::option, M::command});
    struct Case {
        double delta;
        Calls calls;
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
        EXPECT_EQ(take(), c.calls) << c.delta;
        EXPECT_DOUBLE_EQ(worker.zoom_remainder, c.remainder) << c.delta;
    }
    // A failing step does not stop the others.
    worker.zoom_remainder = 0;
    platform::fake::set_key_failure("the keys were not sent", seen + 1);
    send(ClientMessage::Zoom{-60});
    EXPECT_EQ(take(), (Calls{zoom_out, zoom_out, zoom_out}));
}

}  // namespace
}  // namespace tovarek
