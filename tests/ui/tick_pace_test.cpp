/*
 * Checks tick_wait against a table of cases. Each case expects the last tick's cost times
 * kTickBackoff, capped at the period, less the time already passed, and never below zero.
 */
#include "ui/tick_pace.hpp"

#include <gtest/gtest.h>

namespace velorin::ui {
namespace {

using namespace std::chrono_literals;

TEST(TickPace, WaitsInProportionToTheLastTicksCostUpToThePeriod) {
    struct Case {
        const char* name;
        std::chrono::nanoseconds cost;
        std::chrono::nanoseconds since;
        std::chrono::nanoseconds wait;
    };
    const Case cases[] = {
        {"an idle window ticks at once", 2ms, 1s, 0ns},
        {"a cheap tick lets the next come soon", 1ms, 0ns, kTickBackoff * 1ms},
        {"what has passed since counts", 2ms, 5ms, kTickBackoff * 2ms - 5ms},
        {"just over the wait", 2ms, kTickBackoff * 2ms, 0ns},
        {"a dear tick waits the period at most", 100ms, 0ns, 200ms},
        {"and the period counts from its end", 100ms, 150ms, 50ms},
        {"a tick that cost nothing", 0ns, 0ns, 0ns},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With a 200 ms period, a 100 ms cost and 150 ms passed, the cap gives 200 ms, and 200 −
        // 150 leaves the expected 50 ms.
        EXPECT_EQ(tick_wait(c.cost, c.since, 200ms), c.wait);
    }
}

}  // namespace
}  // namespace velorin::ui
