#include "connection/reports.hpp"

#include <algorithm>
#include <iterator>

namespace velorin::connection {

namespace {

template <class Kind>
bool is(const WorkerEvent& report) {
    return std::holds_alternative<Kind>(report.value);
}

std::vector<client::ClientEvent>& events_of(WorkerEvent& report) {
    return std::get<WorkerEvent::Events>(report.value).events;
}

// The window acts on a refused join (the channel is no longer on its way)
// whether or not its log line still shows.
bool acted_on(const client::ClientEvent& event) { return std::holds_alternative<client::event::JoinFailed>(event); }

}  // namespace

ReportQueue::Released ReportQueue::push(WorkerEvent report) {
    Released released;
    if (const auto* batch = std::get_if<WorkerEvent::Events>(&report.value)) {
        events_ += batch->events.size();
    } else if (is<WorkerEvent::Snapshot>(report)) {
        const auto waiting = std::find_if(items_.begin(), items_.end(), is<WorkerEvent::Snapshot>);
        if (waiting != items_.end()) {
            released.reports.push_back(std::move(*waiting));
            items_.erase(waiting);
        }
    }
    items_.push_back(std::move(report));
    if (events_ > fold_above_) fold();
    return released;
}

WorkerEvent ReportQueue::pop() {
    WorkerEvent report = std::move(items_.front());
    items_.pop_front();
    if (is<WorkerEvent::Events>(report)) events_ -= events_of(report).size();
    if (items_.empty()) fold_above_ = fold_events_above;
    return report;
}

std::vector<WorkerEvent> ReportQueue::take_all() {
    std::vector<WorkerEvent> all(std::make_move_iterator(items_.begin()), std::make_move_iterator(items_.end()));
    items_.clear();
    events_ = 0;
    fold_above_ = fold_events_above;
    return all;
}

bool ReportQueue::holds_snapshot() const {
    return std::any_of(items_.begin(), items_.end(), is<WorkerEvent::Snapshot>);
}

// Keeps, from the newest back, the events whose technical-log line the window
// will still hold, and those it acts on; the rest could never be seen. Every
// report the window logs counts against the log.
void ReportQueue::fold() {
    std::vector<std::vector<bool>> keep(items_.size());
    // First decide, while the names the counts point into stay where they are.
    std::size_t log_left = log_lines_;
    for (std::size_t item = items_.size(); item-- > 0;) {
        WorkerEvent& report = items_[item];
        if (!is<WorkerEvent::Events>(report)) {
            if ((is<WorkerEvent::CommandFailed>(report) || is<WorkerEvent::Finished>(report)) && log_left > 0) {
                --log_left;
            }
            continue;
        }
        const auto& events = events_of(report);
        keep[item].assign(events.size(), false);
        for (std::size_t i = events.size(); i-- > 0;) {
            bool kept = acted_on(events[i]);
            if (log_left > 0) {
                --log_left;
                kept = true;
            }
            keep[item][i] = kept;
        }
    }
    events_ = 0;
    std::deque<WorkerEvent> folded;
    for (std::size_t item = 0; item < items_.size(); ++item) {
        if (is<WorkerEvent::Events>(items_[item])) {
            auto& events = events_of(items_[item]);
            std::size_t kept = 0;
            for (std::size_t i = 0; i < events.size(); ++i) {
                if (!keep[item][i]) continue;
                if (kept != i) events[kept] = std::move(events[i]);
                ++kept;
            }
            events.erase(events.begin() + static_cast<std::ptrdiff_t>(kept), events.end());
            // A batch left empty has nothing left to show.
            if (events.empty()) continue;
            events_ += events.size();
        }
        folded.push_back(std::move(items_[item]));
    }
    items_ = std::move(folded);
    // Refused joins may keep the queue above the bound: fold again only once
    // it has doubled, so a long run costs each event a constant.
    fold_above_ = std::max(fold_events_above, 2 * events_);
}

}  // namespace velorin::connection
