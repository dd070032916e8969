#pragma once

#include "client/events/events.hpp"
#include "client/session.hpp"
#include "client/state/snapshot.hpp"
#include "util/channel.hpp"

#include <cstddef>
#include <deque>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace velorin::connection {

// One report from the connection worker to the GUI, in the order they happen.
struct WorkerEvent {
    // Events of the session; may be empty after a command.
    struct Events {
        std::vector<client::ClientEvent> events;
        bool operator==(const Events&) const = default;
    };
    // A full copy of the session's client state.
    struct Snapshot {
        client::StateSnapshot snapshot;
        bool operator==(const Snapshot&) const = default;
    };
    struct Status {
        client::ConnectionStatus status = client::ConnectionStatus::Disconnected;
        bool operator==(const Status&) const = default;
    };
    struct CommandFailed {
        std::string text;
        bool operator==(const CommandFailed&) const = default;
    };
    // The worker has ended; nothing follows.
    struct Finished {
        std::string reason;
        bool operator==(const Finished&) const = default;
    };

    using Variant = std::variant<Events, Snapshot, Status, CommandFailed, Finished>;

    Variant value;

    template <class T>
        requires std::is_constructible_v<Variant, T&&> && (!std::is_same_v<std::remove_cvref_t<T>, WorkerEvent>)
    WorkerEvent(T&& alternative) : value(std::forward<T>(alternative)) {}

    bool operator==(const WorkerEvent&) const = default;
};

// What waits between the worker and the window, folded as it fills.
//
// The window applies the reports in order, yet of the snapshots waiting only
// the newest matters, and of a long run of events only those whose effect
// outlives the run: the newest lines of the window's log (the lines of the
// buffers come with the snapshots). So a new snapshot replaces the one still
// waiting (the one way snapshots are kept from piling up: the worker sends
// each one), and past a bound the events whose lines would be pushed out
// before the window could show them are dropped. What the queue holds, and so
// one tick's work, stays bounded however fast the worker reports. (The worker
// reports a status only when it changes, so statuses stay few.)
class ReportQueue {
public:
    // Events waiting beyond this are folded (refused joins are kept).
    static constexpr std::size_t fold_events_above = 4096;

    // `log_lines`: how many lines the window's log keeps; each event, failed
    // command and end makes one.
    explicit ReportQueue(std::size_t log_lines) : log_lines_(log_lines) {}

    // What push let go of, for the channel to free outside its lock (a
    // snapshot may hold the last reference to much of an old state).
    struct Released {
        std::vector<WorkerEvent> reports;
    };

    Released push(WorkerEvent report);
    [[nodiscard]] bool empty() const { return items_.empty(); }
    WorkerEvent pop();
    std::vector<WorkerEvent> take_all();

    // A snapshot waits that the window has not taken yet.
    [[nodiscard]] bool holds_snapshot() const;
    [[nodiscard]] std::size_t events_waiting() const { return events_; }

private:
    void fold();

    std::deque<WorkerEvent> items_;
    std::size_t events_ = 0;
    std::size_t fold_above_ = fold_events_above;
    std::size_t log_lines_;
};

}  // namespace velorin::connection

namespace velorin {
template <>
struct ChannelQueue<connection::WorkerEvent> {
    using type = connection::ReportQueue;
};
}  // namespace velorin
