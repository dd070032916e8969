#include "client/send_queue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velorin::client {
namespace {

using namespace std::chrono_literals;
using TimePoint = SendQueue::TimePoint;

// A fake clock's start, far from the steady clock's epoch like a real one.
const TimePoint t0 = TimePoint{} + 1000h;

SendQueue queue_of(int lines, SendPace pace = {}) {
    SendQueue queue(pace);
    for (int i = 1; i <= lines; ++i) queue.push({"PRIVMSG #a :" + std::to_string(i) + "\r\n"});
    return queue;
}

// What the queue lets go at `now`, as the lines' numbers.
std::vector<std::string> take_due(SendQueue& queue, TimePoint now) {
    std::vector<std::string> taken;
    while (auto line = queue.pop_due(now)) {
        taken.push_back(line->wire.substr(12, line->wire.size() - 14));
    }
    return taken;
}

using Lines = std::vector<std::string>;

TEST(SendQueue, LetsABurstOfFiveGoThenOneLineEveryTwoSeconds) {
    SendQueue queue = queue_of(9);
    EXPECT_EQ(take_due(queue, t0), (Lines{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(queue.size(), 4u);
    EXPECT_EQ(queue.next_due(t0), t0 + 2s);

    EXPECT_EQ(take_due(queue, t0 + 1999ms), Lines{});
    EXPECT_EQ(take_due(queue, t0 + 2s), Lines{"6"});
    EXPECT_EQ(take_due(queue, t0 + 2s), Lines{});
    // A late look lets go only what the pace allows by then, in order.
    EXPECT_EQ(take_due(queue, t0 + 7s), (Lines{"7", "8"}));
    EXPECT_EQ(queue.next_due(t0 + 7s), t0 + 8s);
    EXPECT_EQ(take_due(queue, t0 + 8s), Lines{"9"});
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.next_due(t0 + 8s), std::nullopt);
}

TEST(SendQueue, AQuietSpellEarnsBackOneLinePerTwoSeconds) {
    SendQueue queue = queue_of(5);
    ASSERT_EQ(take_due(queue, t0).size(), 5u);

    for (int i = 0; i < 10; ++i) queue.push({"PRIVMSG #a :x\r\n"});
    EXPECT_EQ(take_due(queue, t0 + 4s).size(), 2u);
    // Ten quiet seconds give the whole burst back, and no more than it.
    SendQueue rested = queue_of(7);
    ASSERT_EQ(take_due(rested, t0).size(), 5u);
    for (int i = 0; i < 7; ++i) rested.push({"PRIVMSG #a :x\r\n"});
    EXPECT_EQ(take_due(rested, t0 + 60s).size(), 5u);
    EXPECT_EQ(rested.next_due(t0 + 60s), t0 + 62s);
}

TEST(SendQueue, DroppingLetsGoOfWhatWaitsButNotOfWhatWasSent) {
    SendQueue queue = queue_of(8);
    ASSERT_EQ(take_due(queue, t0).size(), 5u);
    queue.drop_waiting();
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.next_due(t0), std::nullopt);

    // The server still counts the burst just sent.
    queue.push({"PRIVMSG #a :after\r\n"});
    EXPECT_EQ(take_due(queue, t0 + 1s), Lines{});
    EXPECT_EQ(take_due(queue, t0 + 2s), Lines{"after"});
}

TEST(SendQueue, FollowsTheGivenPace) {
    // Half a second a line with one second of room: two at once, then two a second.
    SendQueue queue = queue_of(5, SendPace{500ms, 1s});
    EXPECT_EQ(take_due(queue, t0), (Lines{"1", "2"}));
    EXPECT_EQ(take_due(queue, t0 + 500ms), Lines{"3"});
    EXPECT_EQ(take_due(queue, t0 + 1s), Lines{"4"});
    // Without a cost nothing ever waits.
    SendQueue unpaced = queue_of(50, SendPace{0ms, 0ms});
    EXPECT_EQ(take_due(unpaced, t0).size(), 50u);
}

TEST(SendQueue, TheUsersLinesGoBeforeAutomaticRepliesAndStaleRepliesAreDropped) {
    SendQueue queue;
    for (int i = 1; i <= 7; ++i) queue.push_reply({"PRIVMSG #a :r" + std::to_string(i) + "\r\n"}, t0);
    EXPECT_EQ(take_due(queue, t0), (Lines{"r1", "r2", "r3", "r4", "r5"}));
    // Typed after them, it still goes first, at the next turn of the pace.
    queue.push({"PRIVMSG #a :typed\r\n"});
    EXPECT_EQ(queue.next_due(t0), t0 + 2s);
    EXPECT_EQ(take_due(queue, t0 + 2s), Lines{"typed"});
    // Four seconds is not too long to wait; six is, and then nothing is due any more.
    EXPECT_EQ(take_due(queue, t0 + 4s), Lines{"r6"});
    EXPECT_EQ(queue.next_due(t0 + 4s), std::nullopt);
    EXPECT_EQ(take_due(queue, t0 + 6s), Lines{});
    EXPECT_TRUE(queue.empty());

    // A reply asked for later is fresh for its own five seconds, and drop_waiting takes replies too.
    queue.push_reply({"PRIVMSG #a :late\r\n"}, t0 + 10s);
    queue.push_reply({"PRIVMSG #a :later\r\n"}, t0 + 10s);
    EXPECT_EQ(queue.next_due(t0 + 10s), t0 + 10s);
    queue.drop_waiting();
    EXPECT_TRUE(queue.empty());
}

}  // namespace
}  // namespace velorin::client
