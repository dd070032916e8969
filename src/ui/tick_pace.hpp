#pragma once

#include <algorithm>
#include <chrono>

namespace velorin::ui {

// The window paces its ticks by what they cost: after a tick, the next one
// waits kTickBackoff times as long as that tick kept the window's thread busy
// (the processor time of its work and of the paint that drew it), and never
// longer than the subscription's period. An idle window ticks at once; under a flood the
// ticks grow apart as they grow dear, and the thread stays the user's.
inline constexpr int kTickBackoff = 8;

// How long the next tick must still wait, `since` the last one was drawn.
[[nodiscard]] constexpr std::chrono::nanoseconds tick_wait(std::chrono::nanoseconds cost,
                                                           std::chrono::nanoseconds since,
                                                           std::chrono::milliseconds period) {
    const std::chrono::nanoseconds wait = std::min<std::chrono::nanoseconds>(period, cost * kTickBackoff);
    return std::max(std::chrono::nanoseconds::zero(), wait - since);
}

}  // namespace velorin::ui
