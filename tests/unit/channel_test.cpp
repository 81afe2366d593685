#include <gtest/gtest.h>

#include <chrono>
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
        InputChannel channel(watch);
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
    InputChannel channel(0us);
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
    worker.device = platform::open_input_device();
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
    worker.device = platform::open_input_device();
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

}  // namespace
}  // namespace tovarek
