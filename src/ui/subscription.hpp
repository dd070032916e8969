#pragma once

#include <chrono>
#include <optional>

namespace velorin::ui {

// What the application listens to, asked again after every message.
struct Subscription {
    // Key presses that no widget consumed become the application's key-event message.
    bool keyboard = false;
    // While set, the application's tick message is sent at this period.
    std::optional<std::chrono::milliseconds> tick;

    bool operator==(const Subscription&) const = default;
};

}  // namespace velorin::ui
