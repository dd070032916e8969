/*
 * Hands out reconnect delays in order, holding at the schedule's last entry once attempts pass its
 * end.
 */
#include "client/backoff.hpp"

#include <algorithm>

namespace velorin::client {

ReconnectBackoff new_reconnect_backoff() { return ReconnectBackoff{}; }

BackoffStep next_delay(ReconnectBackoff& backoff) {
    const std::uint64_t last = backoff.delays.size() - 1;
    // Attempt 0 gets 2 s; attempt 9 gets delays[4], 60 s.
    const std::uint64_t delay = backoff.delays[std::min(backoff.attempt, last)];
    ++backoff.attempt;
    return BackoffStep{backoff.attempt, delay};
}

}  // namespace velorin::client
