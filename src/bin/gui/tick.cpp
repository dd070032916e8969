/*
 * Applies the outcomes of file saves and the worker's reports to AppState once per tick.
 * handle_tick first counts how many technical-log lines the whole batch will make; when that
 * exceeds tech_log_cap, the earliest surplus lines are never made, counted down through a shared
 * `unlogged` counter passed to every report. apply_report dispatches each report by kind, and a
 * Finished report makes handle_tick mark the worker stopped and queue StopWorker.
 * apply_worker_event applies a single report with no lines skipped.
 */
#include "bin/gui/tick.hpp"

#include "bin/gui/activity.hpp"
#include "bin/gui/buffers.hpp"
#include "bin/gui/notices.hpp"
#include "util/overloaded.hpp"
#include "util/text.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

namespace velorin::gui {

namespace {

// Log lines that later lines of the same tick would push out of the
// technical log are not made at all: `unlogged` counts them down.
void log_line(AppState& state, std::size_t& unlogged, std::string line) {
    if (unlogged > 0) {
        --unlogged;
        return;
    }
    push_log_line(state, std::move(line));
}

void apply_events(AppState& state, std::vector<client::ClientEvent> events, std::size_t& unlogged) {
    for (const auto& event : events) {
        note_connection_event(state, event);
        // A refused join, an error, an away reply: told where the user looks.
        tell_server_answer(state, event);
    }
    // Every event still updates state and notices above; only its log line is skipped. For
    // example, with unlogged at 5 and 3 events, all 3 lines are skipped and unlogged drops to 2.
    const std::size_t skipped = std::min(unlogged, events.size());
    unlogged -= skipped;
    for (std::size_t i = skipped; i < events.size(); ++i) {
        push_log_line(state, client::format_client_event(events[i]));
    }
}

// How many technical-log lines these reports make.
std::size_t log_lines_of(const std::vector<WorkerEvent>& reports) {
    // Must count exactly the lines apply_report makes: one per event in a batch, one per
    // CommandFailed or Finished, none for Snapshot or Status; if the two disagree, the wrong lines
    // are skipped.
    std::size_t lines = 0;
    for (const WorkerEvent& report : reports) {
        if (const auto* batch = std::get_if<WorkerEvent::Events>(&report.value)) {
            lines += batch->events.size();
        } else if (std::holds_alternative<WorkerEvent::CommandFailed>(report.value) ||
                   std::holds_alternative<WorkerEvent::Finished>(report.value)) {
            ++lines;
        }
    }
    return lines;
}

void apply_snapshot(AppState& state, client::StateSnapshot snapshot) {
    // Without a nick in the snapshot, the trimmed nickname the user typed stands in for
    // reconciling buffers.
    const std::string nick = snapshot.nick ? *snapshot.nick : std::string(trim(state.nickname_input));
    // Buffers are reconciled against the incoming snapshot before it replaces the stored one, and
    // a fallback buffer is chosen afterwards in case the active one went away.
    state.buffers.reconcile(snapshot, state.active_buffer, nick);
    state.snapshot = std::move(snapshot);
    choose_fallback_buffer(state);
}

bool apply_report(AppState& state, WorkerEvent event, std::size_t& unlogged) {
    return std::visit(
        Overloaded{
            [&](WorkerEvent::Events& batch) {
                apply_events(state, std::move(batch.events), unlogged);
                return false;
            },
            [&](WorkerEvent::Snapshot& report) {
                apply_snapshot(state, std::move(report.snapshot));
                return false;
            },
            [&](WorkerEvent::Status& report) {
                state.link_state = link_state_for(report.status);
                // Reaching Connected ends the connection and registration notices and the
                // composer's not-connected notice, which no longer apply.
                if (state.link_state == LinkState::Connected) {
                    clear_notices(state, NoticeSubject::Connection);
                    // What the server said while registering is over too.
                    clear_notices(state, NoticeSubject::Server);
                    if (state.composer_notice && state.composer_notice->kind == ComposerNotice::Kind::NotConnected) {
                        state.composer_notice.reset();
                    }
                }
                return false;
            },
            [&](WorkerEvent::CommandFailed& report) {
                // A failed command drops pending channel requests, since their answers will not
                // come.
                state.buffers.forget_channel_requests();
                log_line(state, unlogged, std::move(report.text));
                return false;
            },
            [&](WorkerEvent::Finished& report) {
                log_line(state, unlogged, "desconectado: " + report.reason);
                // The end keeps its reason, marks the link down and forgets every pending request;
                // true tells the caller the worker is done.
                state.last_end_reason = report.reason;
                state.link_state = LinkState::Disconnected;
                state.buffers.forget_requests();
                return true;
            },
        },
        event.value);
}

}  // namespace

bool apply_worker_event(AppState& state, WorkerEvent event) {
    std::size_t unlogged = 0;
    return apply_report(state, std::move(event), unlogged);
}

bool handle_tick(AppState& state, UiMessage::Tick tick, Effects& effects) {
    for (const FileSaved& saved : tick.saves) note_file_saved(state, saved);
    std::vector<WorkerEvent>& reports = tick.reports;
    const std::size_t lines = log_lines_of(reports);
    // For example, if the batch makes four lines more than tech_log_cap, the first four are
    // skipped and the rest fill the log.
    std::size_t unlogged = lines > tech_log_cap ? lines - tech_log_cap : 0;
    bool finished = false;
    for (WorkerEvent& report : reports) {
        // apply_report is called first so that every report is applied even after a Finished one
        // has been seen.
        finished = apply_report(state, std::move(report), unlogged) || finished;
    }
    // A refused join or the worker's end can take the shown buffer away too.
    if (!reports.empty()) choose_fallback_buffer(state);
    // What the server said while no buffer was shown stands only until one is.
    if (state.active_buffer) clear_notices(state, NoticeSubject::Server);
    if (finished) {
        state.worker_running = false;
        effects.emplace_back(Effect::StopWorker{});
    }
    // False only when the tick carried neither reports nor saves, so update leaves the revision
    // alone.
    return !reports.empty() || !tick.saves.empty();
}

}  // namespace velorin::gui
