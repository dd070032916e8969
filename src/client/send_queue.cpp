#include "client/send_queue.hpp"

#include <algorithm>

namespace velorin::client {

SendQueue::TimePoint SendQueue::pace_allows(TimePoint now) const {
    // A line may go once, with its cost added, the timer stays within the allowance.
    return std::max(now, timer_ + pace_.cost - pace_.allowance);
}

std::optional<SendQueue::TimePoint> SendQueue::next_due(TimePoint now) const {
    const TimePoint due = pace_allows(now);
    if (!lines_.empty()) return due;
    // Replies wait in the order they were asked for: while the newest one
    // is still fresh then, one of them goes.
    if (!replies_.empty() && replies_.back().give_up >= due) return due;
    return std::nullopt;
}

std::optional<QueuedLine> SendQueue::pop_due(TimePoint now) {
    while (!replies_.empty() && replies_.front().give_up < now) replies_.pop_front();
    if (empty() || pace_allows(now) > now) return std::nullopt;
    timer_ = std::max(timer_, now) + pace_.cost;
    QueuedLine line;
    if (!lines_.empty()) {
        line = std::move(lines_.front());
        lines_.pop_front();
    } else {
        line = std::move(replies_.front().line);
        replies_.pop_front();
    }
    return line;
}

}  // namespace velorin::client
