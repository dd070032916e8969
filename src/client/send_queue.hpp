#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace velorin::client {

// How fast lines may leave. Servers meter each client the way RFC 1459
// (section 8.10) describes: every line adds its cost to a timer that may run
// at most `allowance` ahead of now, and lines beyond that wait. Keeping to the
// same rule lets a short burst out at once (allowance / cost lines: 5) and then
// one line per cost (2 s), which no server treats as a flood.
struct SendPace {
    std::chrono::milliseconds cost{2000};
    std::chrono::milliseconds allowance{10000};

    bool operator==(const SendPace&) const = default;
};

// One line waiting to be written.
struct QueuedLine {
    // The user's own message, action or notice, shown in the chat once the
    // line is written (unless the server echoes it).
    struct Echo {
        std::string target;
        std::string text;
        bool action = false;
        bool to_channel = false;
        bool notice = false;
        bool operator==(const Echo&) const = default;
    };

    // CR LF included.
    std::string wire;
    std::optional<Echo> echo = std::nullopt;

    bool operator==(const QueuedLine&) const = default;
};

// How long an automatic reply may wait for its turn; one that has waited
// longer is dropped. Peers who flood us with requests then get fewer answers,
// and none of them ever holds up the user.
inline constexpr std::chrono::seconds max_reply_wait{5};

// Outgoing lines let out at a SendPace, in two lanes that share it: the
// user's lines in the order they were asked for, and behind every one of them
// the automatic replies, each dropped once it has waited max_reply_wait. It
// reads no clock: every call is told the time.
class SendQueue {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    explicit SendQueue(SendPace pace = {}) : pace_(pace) {}

    // A line of the user's, or one sent at the user's pace.
    void push(QueuedLine line) { lines_.push_back(std::move(line)); }
    // An automatic reply asked for at `now`.
    void push_reply(QueuedLine line, TimePoint now) { replies_.push_back({std::move(line), now + max_reply_wait}); }
    // The first waiting line, when the pace lets it go at `now`; it then
    // counts as sent. Replies that waited too long are dropped first.
    [[nodiscard]] std::optional<QueuedLine> pop_due(TimePoint now);
    // When the first waiting line may go (`now` when it may go at once); none
    // when nothing waits that will still go.
    [[nodiscard]] std::optional<TimePoint> next_due(TimePoint now) const;
    // Lets go of what waits, as when the connection ends; the lines sent so far still count.
    void drop_waiting() {
        lines_.clear();
        replies_.clear();
    }

    [[nodiscard]] std::size_t size() const { return lines_.size() + replies_.size(); }
    [[nodiscard]] bool empty() const { return lines_.empty() && replies_.empty(); }
    [[nodiscard]] const SendPace& pace() const { return pace_; }

private:
    struct Reply {
        QueuedLine line;
        // Dropped when its turn has not come by then.
        TimePoint give_up;
    };

    // When the pace lets the next line go.
    [[nodiscard]] TimePoint pace_allows(TimePoint now) const;

    SendPace pace_;
    std::deque<QueuedLine> lines_;
    std::deque<Reply> replies_;
    // Where the server's timer for us stands; never behind the last line's time.
    TimePoint timer_{};
};

}  // namespace velorin::client
