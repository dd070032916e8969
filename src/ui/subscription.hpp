#pragma once

#include "util/doorbell.hpp"

#include <chrono>
#include <memory>
#include <optional>

namespace velorin::ui {

// What the application listens to, asked again after every message.
struct Subscription {
    // Key presses that no widget consumed become the application's key-event message.
    bool keyboard = false;
    // While set, the application's tick message is sent at this period.
    std::optional<std::chrono::milliseconds> tick;
    // With a tick: the tick is sent only after this bell rang, as soon as the
    // last tick's cost allows and at the latest a period after it (see
    // tick_wait), so a program that waits for another thread costs nothing
    // while that thread has nothing to say.
    std::shared_ptr<Doorbell> tick_bell = {};

    bool operator==(const Subscription&) const = default;
};

}  // namespace velorin::ui
