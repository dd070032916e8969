/*
 * Tests the sender and receiver pair from make_channel: values arrive in order and are moved, and
 * values sent in one send_all are taken in one batch. Senders can be copied, and the receiver sees
 * Disconnected only when every copy is gone and the queue has been drained. A sender sees
 * Disconnected once the receiver is destroyed, which also destroys whatever was still queued.
 * Threaded tests cover waking a waiting receiver, batching under load and the order of each
 * sender's values.
 */
#include "util/channel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace velorin {
namespace {

using namespace std::chrono_literals;

TEST(Channel, DeliversMovedValuesInOrder) {
    // unique_ptr is move-only, so this also checks that values are moved through the channel.
    auto [tx, rx] = make_channel<std::unique_ptr<int>>();
    EXPECT_EQ(rx.try_recv().error(), RecvError::Empty);
    ASSERT_TRUE(tx.send(std::make_unique<int>(1)));
    ASSERT_TRUE(tx.send(std::make_unique<int>(2)));
    EXPECT_EQ(*rx.try_recv().value(), 1);
    // recv_timeout returns a queued value without waiting for the timeout.
    EXPECT_EQ(*rx.recv_timeout(1s).value(), 2);
    EXPECT_EQ(rx.try_recv().error(), RecvError::Empty);
    // While a sender is alive, an empty wait ends in Timeout, not Disconnected.
    EXPECT_EQ(rx.recv_timeout(10ms).error(), RecvError::Timeout);
}

TEST(Channel, ValuesSentTogetherAreTakenTogether) {
    auto [tx, rx] = make_channel<int>();
    constexpr int groups = 5000;
    std::thread sender([&tx = tx] {
        for (int group = 0; group < groups; ++group) {
            ASSERT_TRUE(tx.send_all({3 * group, 3 * group + 1, 3 * group + 2}));
        }
    });
    // Taking all that waits while groups keep coming never splits one.
    std::vector<int> taken;
    // try_recv_all returns at once, possibly with nothing. Every batch it returns must be a
    // multiple of three, or a group was split.
    while (taken.size() < 3 * groups) {
        const std::vector<int> some = rx.try_recv_all();
        ASSERT_EQ(some.size() % 3, 0u) << "a group was split after " << taken.size() << " values";
        taken.insert(taken.end(), some.begin(), some.end());
    }
    sender.join();
    // All 15000 values arrived in the order they were sent.
    for (int i = 0; i < 3 * groups; ++i) ASSERT_EQ(taken[static_cast<std::size_t>(i)], i);

    { auto gone = std::move(rx); }
    // Once the receiver is destroyed, send_all fails as a whole.
    EXPECT_EQ(tx.send_all({1, 2}).error(), SendError::Disconnected);
}

TEST(Channel, SendFailsAndDropsOnceReceiverIsGone) {
    auto channel = make_channel<std::shared_ptr<int>>();
    auto tx = std::move(channel.first);
    auto waiting = std::make_shared<int>(1);
    auto refused = std::make_shared<int>(2);
    {
        auto rx = std::move(channel.second);
        ASSERT_TRUE(tx.send(waiting));
        EXPECT_TRUE(tx.receiver_alive());
    }
    // The value left in the channel was destroyed with the receiver.
    EXPECT_EQ(waiting.use_count(), 1);
    EXPECT_FALSE(tx.receiver_alive());
    auto result = tx.send(refused);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), SendError::Disconnected);
    // The refused value was not kept: only the test still holds it.
    EXPECT_EQ(refused.use_count(), 1);
}

TEST(Channel, ReceiverSeesDisconnectedOnlyAfterLastSenderAndDrain) {
    auto [tx, rx] = make_channel<int>();
    auto copy = tx;
    ASSERT_TRUE(tx.send(7));
    { auto gone = std::move(tx); }
    // The copy of the sender is still alive.
    EXPECT_TRUE(rx.senders_alive());
    EXPECT_EQ(rx.try_recv().value(), 7);
    EXPECT_EQ(rx.try_recv().error(), RecvError::Empty);

    ASSERT_TRUE(copy.send(8));
    { auto gone = std::move(copy); }
    EXPECT_FALSE(rx.senders_alive());
    // What was sent before the end is still delivered.
    EXPECT_EQ(rx.try_recv().value(), 8);
    EXPECT_EQ(rx.try_recv().error(), RecvError::Disconnected);
    // With no senders left, a wait ends with Disconnected, not Timeout.
    EXPECT_EQ(rx.recv_timeout(10ms).error(), RecvError::Disconnected);
}

TEST(Channel, WaitingReceiverWakesForValueAndForDisconnection) {
    auto channel = make_channel<int>();
    // rx refers into channel, which lives until after the thread is joined below.
    auto& rx = channel.second;
    std::thread producer([tx = std::move(channel.first)]() mutable {
        std::this_thread::sleep_for(20ms);
        (void)tx.send(5);
        std::this_thread::sleep_for(20ms);
        // tx is dropped when the thread ends.
    });
    // Long limits: a wrong wake-up rule shows as Timeout, not as a slow test.
    EXPECT_EQ(rx.recv_timeout(30s).value(), 5);
    // This second wait can only end when the thread finishes and its sender is destroyed.
    EXPECT_EQ(rx.recv_timeout(30s).error(), RecvError::Disconnected);
    producer.join();
}

TEST(Channel, ManyProducersKeepEachOwnOrder) {
    constexpr int producers = 4;
    constexpr int per_producer = 2000;
    auto channel = make_channel<std::pair<int, int>>();
    auto& rx = channel.second;
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        // Each thread holds its own copy of the sender, and the original is dropped right after.
        // Disconnected therefore comes only once every thread has finished.
        threads.emplace_back([tx = channel.first, p] {
            for (int i = 0; i < per_producer; ++i) {
                (void)tx.send({p, i});
            }
        });
    }
    { auto original = std::move(channel.first); }

    // next[p] is the index expected next from producer p. Producers may interleave, but each one's
    // values must arrive in order.
    std::vector<int> next(producers, 0);
    int received = 0;
    while (true) {
        auto value = rx.recv_timeout(30s);
        if (!value) {
            EXPECT_EQ(value.error(), RecvError::Disconnected);
            break;
        }
        auto [p, i] = *value;
        EXPECT_EQ(i, next[p]);
        next[p] = i + 1;
        ++received;
    }
    for (auto& t : threads) {
        t.join();
    }
    // All 8000 values arrived before Disconnected.
    EXPECT_EQ(received, producers * per_producer);
}

}  // namespace
}  // namespace velorin
