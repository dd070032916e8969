#include "util/wakeup.hpp"

#include <gtest/gtest.h>

#include <poll.h>

#include <thread>
#include <vector>

namespace velorin {
namespace {

bool readable(const Wakeup& wakeup) {
    pollfd p{wakeup.fd(), POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

TEST(Wakeup, AWakeStaysUntilClearedAndAClearWithoutOneLeavesItQuiet) {
    Wakeup wakeup;
    ASSERT_GE(wakeup.fd(), 0);
    EXPECT_FALSE(readable(wakeup));
    wakeup.clear();
    EXPECT_FALSE(readable(wakeup));

    wakeup.wake();
    wakeup.wake();
    EXPECT_TRUE(readable(wakeup));
    EXPECT_TRUE(readable(wakeup)) << "a look must not take the wake";
    wakeup.clear();
    EXPECT_FALSE(readable(wakeup)) << "one clear takes every wake before it";

    wakeup.wake();
    EXPECT_TRUE(readable(wakeup));
    wakeup.clear();
    EXPECT_FALSE(readable(wakeup));
}

// Wakes from other threads racing the clears: once they are done, one more
// clear leaves nothing readable, so a waiting poll never spins on a stale wake.
TEST(Wakeup, WakesRacingClearsLeaveNoStaleWake) {
    Wakeup wakeup;
    std::vector<std::thread> wakers;
    for (int t = 0; t < 4; ++t) {
        wakers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) wakeup.wake();
        });
    }
    for (int i = 0; i < 20000; ++i) wakeup.clear();
    for (auto& waker : wakers) waker.join();
    wakeup.clear();
    EXPECT_FALSE(readable(wakeup));
}

}  // namespace
}  // namespace velorin
