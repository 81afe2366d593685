// One phone floods the agent while its worker is held by a slow script: its queue stays within
// its bound, nothing is lost or reordered, and a second phone's pointer goes on meanwhile.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "input/channel.h"
#include "integration/phone_link.h"

namespace tovarek::testing {
namespace {

constexpr const char* volume_mute = R"({"type":"system_action","action":"volume_mute"})";
constexpr const char* pointer_move = R"({"type":"pointer_move","dx":5,"dy":0})";

std::string text_message(const std::string& text) {
    return R"({"type":"text_input","text":")" + text + "\"}";
}

// An osascript first on PATH that waits until the test opens its gate: the mute toggle then
// holds the worker of the phone that asked for it.
class HeldScript {
public:
    HeldScript() {
        char pattern[] = "/tmp/tovarek-held-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        const auto script = dir_ / "osascript";
        std::ofstream(script) << "#!/bin/sh\nwhile [ ! -e \"" << gate().string() << "\" ]; do sleep 0.02; done\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        saved_path_ = ::getenv("PATH") ? ::getenv("PATH") : "/usr/bin:/bin";
        ::setenv("PATH", (dir_.string() + ":" + saved_path_).c_str(), 1);
    }
    ~HeldScript() {
        ::setenv("PATH", saved_path_.c_str(), 1);
        std::filesystem::remove_all(dir_);
    }
    void open() { std::ofstream touch(gate()); }

private:
    std::filesystem::path gate() const { return dir_ / "gate"; }
    std::filesystem::path dir_;
    std::string saved_path_;
};

using Flood = PhoneLink;

TEST_F(Flood, AHeldWorkersQueueStaysBoundedAndEverythingArrivesInOrder) {
    HeldScript script;
    const QueueBound bound;
    auto& flooding = connect();
    auto& other = connect();
    ASSERT_EQ(flooding.ask(hello), connected);
    ASSERT_EQ(other.ask(hello), connected);

    // Three times the message bound in button clicks, then texts worth 1.5 times the byte bound;
    // an undecodable frame in between must be answered once its turn comes.
    const char* buttons[] = {"left", "right", "middle"};
    const Button platform_buttons[] = {Button::left, Button::right, Button::middle};
    std::vector<std::string> frames{volume_mute};
    std::vector<Event> expected_events;
    for (std::size_t i = 0; i < 3 * bound.messages; ++i) {
        frames.push_back(button_message(buttons[i % 3], "click"));
        expected_events.push_back(event(Kind::click, platform_buttons[i % 3]));
    }
    frames.push_back("not json");
    std::string expected_text;
    constexpr std::size_t text_bytes = 1024 * 1024;
    for (std::size_t i = 0; i * text_bytes < bound.bytes * 3 / 2; ++i) {
        const std::string text(text_bytes, static_cast<char>('a' + i % 26));
        frames.push_back(text_message(text));
        expected_text += text;
    }

    // The phone writes from a thread of its own: its writes block once the agent stops reading.
    std::atomic<bool> written{false};
    std::thread writer([&] {
        for (const auto& frame : frames) flooding.send(frame);
        written = true;
    });

    // While the worker is held, the queue fills to its bound and reading stops there...
    EXPECT_TRUE(eventually([&] { return largest_input_queue_length() >= bound.messages; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(written) << "the agent read everything although the worker is held";
    // ...and the other phone's pointer moves meanwhile.
    for (int i = 0; i < 20; ++i) other.send(pointer_move);
    EXPECT_TRUE(eventually([] {
        const auto recorded = sessions();
        return recorded.size() == 1 && !recorded[0].empty();
    })) << "the second phone's pointer did not move while the first one's worker was held";

    script.open();
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_TRUE(flooding.receive().starts_with(invalid_prefix));
    flooding.close();
    other.close();
    expect_ended(2);

    // Every message was performed, once and in order.
    const auto recorded = sessions();
    ASSERT_EQ(recorded.size(), 2u);
    expected_events.push_back(released_handle);
    EXPECT_EQ(recorded[1], expected_events);
    std::string typed;
    for (const auto& call : platform::fake::key_calls()) {
        if (call.kind == platform::fake::KeyCall::Kind::text) typed += std::get<std::string>(call.action.key);
    }
    EXPECT_EQ(typed.size(), expected_text.size());
    EXPECT_TRUE(typed == expected_text) << "texts typed out of order";

    // The queue never held more than its bound plus the one message that reached it.
    EXPECT_LE(largest_input_queue_length(), bound.messages);
    EXPECT_LE(largest_input_queue_bytes(), bound.bytes + text_bytes + 1024);
}

}  // namespace
}  // namespace tovarek::testing
