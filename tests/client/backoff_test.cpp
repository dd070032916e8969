/*
 * Checks the reconnect backoff: each next_delay call raises attempt by one and returns that
 * attempt number with its delay, walking the table 2, 5, 15, 30, 60 and then repeating its last
 * entry for every later attempt.
 */
#include "client/backoff.hpp"

#include <gtest/gtest.h>

namespace velorin::client {
namespace {

TEST(ReconnectBackoff, FollowsTheScheduleThenStaysAtSixtySeconds) {
    ReconnectBackoff backoff = new_reconnect_backoff();
    EXPECT_EQ(backoff.attempt, 0u);
    const std::vector<BackoffStep> expected = {{1, 2}, {2, 5}, {3, 15}, {4, 30}, {5, 60}, {6, 60}, {7, 60},
                                               {8, 60}, {9, 60}, {10, 60}};
    for (const BackoffStep& step : expected) EXPECT_EQ(next_delay(backoff), step);
}

TEST(ReconnectBackoff, ResetStartsTheScheduleAgain) {
    ReconnectBackoff backoff = new_reconnect_backoff();
    for (int i = 0; i < 7; ++i) (void)next_delay(backoff);
    // Zeroing attempt is the whole reset; the delay table stays as it was.
    backoff.attempt = 0;
    EXPECT_EQ(next_delay(backoff), (BackoffStep{1, 2}));
    EXPECT_EQ(backoff.delays, (std::array<std::uint64_t, 5>{2, 5, 15, 30, 60}));
}

}  // namespace
}  // namespace velorin::client
