#pragma once

#include <array>
#include <cstdint>

namespace velorin::client {

// The waits between connection attempts. It has no clock: it only counts.
struct ReconnectBackoff {
    std::array<std::uint64_t, 5> delays{2, 5, 15, 30, 60};
    // Delays handed out since the start; the worker sets it back to 0 when a
    // connection is lost after it stayed registered long enough, so a server
    // that drops every client at once keeps climbing the schedule.
    std::uint64_t attempt = 0;

    bool operator==(const ReconnectBackoff&) const = default;
};

struct BackoffStep {
    // Counting from 1.
    std::uint64_t attempt = 0;
    std::uint64_t delay_secs = 0;

    bool operator==(const BackoffStep&) const = default;
};

[[nodiscard]] ReconnectBackoff new_reconnect_backoff();

// The next attempt's number and its delay; after the fourth, always 60 s.
[[nodiscard]] BackoffStep next_delay(ReconnectBackoff& backoff);

}  // namespace velorin::client
