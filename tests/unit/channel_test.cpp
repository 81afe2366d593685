#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fake/fake_platform.h"
#include "input/channel.h"
#include "input/worker.h"

namespace tovarek {
namespace {

using namespace std::chrono_literals;
using Kind = platform::fake::Event::Kind;

ClientMessage move(double dx) { return ClientMessage{ClientMessage::PointerMove{dx, 0}}; }

double dx_of(const ClientMessage& message) { return std::get<ClientMessage::PointerMove>(message.kind).dx; }

// Everything the receiver takes until the end, in the order taken, and how many batches it took.
struct Received {
    std::vector<double> values;
    int batches = 0;
};

Received receive_until_closed(InputChannel& channel) {
    Received out;
    std::vector<ClientMessage> batch;
    while (channel.receive_all(batch)) {
        ++out.batches;
        for (const auto& message : batch) out.values.push_back(dx_of(message));
    }
    EXPECT_TRUE(batch.empty());
    return out;
}

// The sender paces itself so that the receiver is found in every state: busy, watching the
// queue, asleep. Without a watch every gap sends to a sleeping receiver; with a long one, none does.
TEST(InputChannel, DeliversEverythingInOrderWhateverTheReceiverIsDoing) {
    for (const auto watch : {0us, InputChannel::default_watch, 2000us}) {
        InputChannel channel({}, watch);
        constexpr int count = 20000;
        std::thread sender([&channel] {
            for (int i = 0; i < count; ++i) {
                ASSERT_TRUE(channel.send(move(i)));
                if (i % 1000 == 999) std::this_thread::sleep_for(3ms);
                else if (i % 100 == 99) std::this_thread::sleep_for(100us);
            }
            channel.close_sending();
        });
        const Received got = receive_until_closed(channel);
        sender.join();
        ASSERT_EQ(got.values.size(), std::size_t{count}) << watch.count();
        for (int i = 0; i < count; ++i) ASSERT_EQ(got.values[static_cast<std::size_t>(i)], i) << watch.count();
        EXPECT_LE(got.batches, count);
    }
}

TEST(InputChannel, WhatIsQueuedBeforeTheCloseComesInOneBatch) {
    InputChannel channel;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(channel.send(move(i)));
    channel.close_sending();
    const Received got = receive_until_closed(channel);
    EXPECT_EQ(got.values, (std::vector<double>{0, 1, 2, 3, 4}));
    EXPECT_EQ(got.batches, 1);
    // The end stays the end.
    std::vector<ClientMessage> batch;
    EXPECT_FALSE(channel.receive_all(batch));
}

TEST(InputChannel, AWaitingReceiverWakesForTheCloseAlone) {
    InputChannel channel({}, 0us);
    std::thread closer([&channel] {
        std::this_thread::sleep_for(20ms);
        channel.close_sending();
    });
    std::vector<ClientMessage> batch;
    EXPECT_FALSE(channel.receive_all(batch));
    closer.join();
}

TEST(InputChannel, SendsFailOnceTheReceiverIsGone) {
    InputChannel channel;
    ASSERT_TRUE(channel.send(move(1)));
    channel.close_receiving();
    const auto refused = channel.send(move(2));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "channel closed");
    channel.close_sending();
    std::vector<ClientMessage> batch;
    EXPECT_FALSE(channel.receive_all(batch));  // what was queued went with the receiver
}

// Shutdown: what is queued is dropped, not performed, and later sends fail.
TEST(InputWorkerLoop, AbandonedChannelPerformsNothingMore) {
    platform::fake::reset();
    InputWorker worker;
    worker.device = platform::open_input_route()->open_device();
    ASSERT_TRUE(worker.device);
    InputChannel channel;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(channel.send(ClientMessage{ClientMessage::PointerMove{10, 0}}));
    channel.abandon();
    EXPECT_TRUE(channel.abandoned());
    EXPECT_TRUE(channel.ended());
    EXPECT_FALSE(channel.send(move(1)));
    perform_until_closed(channel, worker);
    EXPECT_TRUE(platform::fake::events().empty());
}

TEST(InputChannel, TheLongestQueueIsKept) {
    InputChannel channel;
    constexpr std::size_t length = 3000;
    for (std::size_t i = 0; i < length; ++i) ASSERT_TRUE(channel.send(move(1)));
    EXPECT_GE(largest_input_queue_length(), length);
}

// Motion waits in the device's buffer only while more of the batch follows, and never past a
// message that may post some other way (a helper program types keys on its own connection).
TEST(InputWorkerLoop, FlushesOncePerBatchAndBeforeOtherMessages) {
    platform::fake::reset();
    InputWorker worker;
    worker.device = platform::open_input_route()->open_device();
    ASSERT_TRUE(worker.device);
    InputChannel channel;
    for (const auto& kind : std::vector<ClientMessage::Kind>{
             ClientMessage::PointerMove{10, 0}, ClientMessage::PointerMove{10, 0},
             ClientMessage::MouseButton{MouseButton::left, MouseAction::click}, ClientMessage::PointerMove{10, 0}}) {
        ASSERT_TRUE(channel.send(ClientMessage{kind}));
    }
    channel.close_sending();
    perform_until_closed(channel, worker);

    std::vector<Kind> kinds;
    for (const auto& e : platform::fake::calls()) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::move, Kind::move, Kind::flush, Kind::click, Kind::move, Kind::flush}));
}

ClientMessage text(std::size_t bytes) { return ClientMessage{ClientMessage::TextInput{std::string(bytes, 'x')}}; }

// A full queue tells its sender so, and wakes it only once the receiver has performed it below
// half of its bound, by message count and by bytes; a receiver that is gone wakes it too.
TEST(InputChannel, AFullQueueWakesItsSenderOnceDrainedBelowHalf) {
    const std::size_t text_bytes = queued_bytes(text(1000));
    struct Case {
        const char* name;
        QueueBound bound;
        std::vector<ClientMessage> (*messages)();
        std::size_t performed_before_wake;  // of the messages sent, performed when the wake comes
    };
    const Case cases[] = {
        {"messages", {8, 1 << 20}, [] { return std::vector<ClientMessage>(8, move(1)); }, 5},
        {"bytes", {100, 4 * text_bytes}, [] { return std::vector<ClientMessage>(4, text(1000)); }, 3},
        // A message larger than the whole bound is still taken; it fills the queue alone.
        {"one large message", {100, 1000}, [] { return std::vector<ClientMessage>{text(5000)}; }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InputChannel channel(c.bound);
        const auto messages = c.messages();
        for (std::size_t i = 0; i < messages.size(); ++i) {
            const auto room = channel.send(messages[i]);
            ASSERT_TRUE(room);
            EXPECT_EQ(*room, i + 1 == messages.size() ? QueueRoom::full : QueueRoom::left) << i;
        }
        std::atomic<int> wakes{0};
        channel.when_drained([&] { ++wakes; });
        EXPECT_TRUE(channel.sender_waits());
        std::vector<ClientMessage> batch;
        ASSERT_TRUE(channel.receive_all(batch));
        ASSERT_EQ(batch.size(), messages.size());
        EXPECT_EQ(wakes, 0) << "taken is not performed";
        for (std::size_t i = 0; i < batch.size(); ++i) {
            channel.performed(batch[i]);
            EXPECT_EQ(wakes, i + 1 >= c.performed_before_wake ? 1 : 0) << "after " << i + 1;
        }
        EXPECT_FALSE(channel.sender_waits());
    }

    InputChannel channel({2, 1 << 20});
    ASSERT_TRUE(channel.send(move(1)));
    EXPECT_EQ(*channel.send(move(2)), QueueRoom::full);
    std::atomic<int> wakes{0};
    channel.when_drained([&] { ++wakes; });
    channel.close_receiving();
    EXPECT_EQ(wakes, 1);
}

// A sender that waits for room whenever it is told the queue is full gets every message
// through in order, and the queue never holds more than its bound.
TEST(InputChannel, ASenderThatWaitsForRoomKeepsTheQueueWithinItsBound) {
    constexpr QueueBound bound{64, 1 << 20};
    constexpr int count = 20'000;
    InputChannel channel(bound);
    std::thread sender([&] {
        for (int i = 0; i < count; ++i) {
            const auto room = channel.send(move(i));
            ASSERT_TRUE(room);
            if (*room == QueueRoom::full) {
                std::atomic<bool> woken{false};
                channel.when_drained([&] {
                    woken = true;
                    woken.notify_one();
                });
                woken.wait(false);
            }
        }
        channel.close_sending();
    });
    std::vector<double> values;
    std::vector<ClientMessage> batch;
    while (channel.receive_all(batch)) {
        EXPECT_LE(batch.size(), bound.messages);
        for (const auto& message : batch) {
            values.push_back(dx_of(message));
            if (channel.sender_waits()) channel.performed(message);
        }
    }
    sender.join();
    ASSERT_EQ(values.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) ASSERT_EQ(values[static_cast<std::size_t>(i)], i);
}

}  // namespace
}  // namespace tovarek
