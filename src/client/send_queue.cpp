#include "client/send_queue.hpp"

#include <algorithm>

namespace velorin::client {

std::optional<SendQueue::TimePoint> SendQueue::next_due(TimePoint now) const {
    if (lines_.empty()) return std::nullopt;
    // A line may go once, with its cost added, the timer stays within the allowance.
    return std::max(now, timer_ + pace_.cost - pace_.allowance);
}

std::optional<QueuedLine> SendQueue::pop_due(TimePoint now) {
    if (lines_.empty() || *next_due(now) > now) return std::nullopt;
    timer_ = std::max(timer_, now) + pace_.cost;
    QueuedLine line = std::move(lines_.front());
    lines_.pop_front();
    return line;
}

}  // namespace velorin::client
