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
        // The server refused a join: the channel is no longer on its way.
        if (const auto* refused = std::get_if<client::event::JoinFailed>(&event)) {
            if (!state.joining_channels.empty()) state.joining_channels.erase(refused->channel);
        }
    }
    const std::size_t skipped = std::min(unlogged, events.size());
    unlogged -= skipped;
    for (std::size_t i = skipped; i < events.size(); ++i) {
        push_log_line(state, client::format_client_event(events[i]));
    }
}

// How many technical-log lines these reports make.
std::size_t log_lines_of(const std::vector<WorkerEvent>& reports) {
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

// The names of one of a snapshot's lists, for many lookups in one go: open
// addressing over the names themselves, with no allocation per name (a
// snapshot may list tens of thousands).
class NameSet {
public:
    explicit NameSet(std::size_t expected) {
        std::size_t capacity = 16;
        while (capacity < 2 * expected) capacity *= 2;
        slots_.assign(capacity, nullptr);
    }

    // The name must outlive the set.
    void insert(const std::string* name) {
        std::size_t at = home(*name);
        while (slots_[at] && *slots_[at] != *name) at = (at + 1) & (slots_.size() - 1);
        slots_[at] = name;
    }

    [[nodiscard]] bool contains(std::string_view name) const {
        for (std::size_t at = home(name); slots_[at]; at = (at + 1) & (slots_.size() - 1)) {
            if (*slots_[at] == name) return true;
        }
        return false;
    }

private:
    [[nodiscard]] std::size_t home(std::string_view name) const {
        return std::hash<std::string_view>{}(name) & (slots_.size() - 1);
    }

    std::vector<const std::string*> slots_;
};

template <class List, class Name>
NameSet names_of(const List& list, Name name_of) {
    NameSet names(list.size());
    for (const auto& item : list) names.insert(name_of(item));
    return names;
}

// Whether one of the newest `count` lines is someone's words: an event line
// alone (a quit, the link dropping) does not reopen a closed conversation.
bool has_words_since(const client::MessageHistory& lines, std::uint64_t count) {
    const std::size_t newest = static_cast<std::size_t>(std::min<std::uint64_t>(count, lines.size()));
    for (std::size_t i = lines.size() - newest; i < lines.size(); ++i) {
        if (lines[i].kind != client::LineKind::Event) return true;
    }
    return false;
}

void apply_snapshot(AppState& state, client::StateSnapshot snapshot) {
    const std::optional<BufferKey> active = state.active_buffer;
    const std::string nick = snapshot.nick ? *snapshot.nick : std::string(trim(state.nickname_input));

    for (const auto& channel : snapshot.channels) {
        if (state.closed_channels.empty() || !state.closed_channels.contains(channel.name)) {
            track_activity(state, BufferRef(BufferKind::Channel, channel.name), channel.messages,
                           channel.total_lines, active, nick);
        }
    }
    for (const auto& chat : snapshot.private_chats) {
        const BufferRef key(BufferKind::Private, chat.nick);
        if (!state.closed_privates.contains(chat.nick)) {
            track_activity(state, key, chat.messages, chat.total_lines, active, nick);
            continue;
        }
        const auto closed = state.closed_private_counts.find(chat.nick);
        if (closed != state.closed_private_counts.end() && closed->second < chat.total_lines &&
            has_words_since(chat.messages, chat.total_lines - closed->second)) {
            // New lines since the user closed it: show it again, counting only those.
            const std::uint64_t seen = closed->second;
            state.closed_privates.erase(chat.nick);
            state.closed_private_counts.erase(closed);
            state.seen_counts.insert_or_assign(key.key(), seen);
            track_activity(state, key, chat.messages, chat.total_lines, active, nick);
        }
    }

    state.snapshot = std::move(snapshot);

    const NameSet listed = names_of(state.snapshot.channels, [](const client::ChannelState& c) { return &c.name; });
    if (!state.joining_channels.empty()) {
        // A channel listed but not joined (kicked, or lost with the link) is
        // still on its way until the server confirms the join.
        std::erase_if(state.joining_channels, [&](const std::string& name) {
            const client::ChannelState* channel = listed.contains(name) ? client::find_channel(state.snapshot, name) : nullptr;
            return channel && channel->joined;
        });
    }
    std::erase_if(state.leaving_channels, [&](const std::string& name) { return !listed.contains(name); });
    std::erase_if(state.closed_channels, [&](const std::string& name) { return !listed.contains(name); });

    const NameSet private_listed =
        names_of(state.snapshot.private_chats, [](const client::PrivateConversation& c) { return &c.nick; });
    const auto live = [&](const BufferKey& key) {
        if (key.kind == BufferKind::Channel) {
            return state.joining_channels.contains(key.name) ||
                   (listed.contains(key.name) && !state.closed_channels.contains(key.name));
        }
        return !state.closed_privates.contains(key.name) &&
               (private_listed.contains(key.name) ||
                std::find(state.open_privates.begin(), state.open_privates.end(), key.name) !=
                    state.open_privates.end());
    };
    const auto not_live = [&](const auto& entry) { return !live(entry.first); };
    std::erase_if(state.activity, not_live);
    std::erase_if(state.seen_counts, not_live);

    choose_fallback_buffer(state);
}

void clear_channel_sets(AppState& state) {
    state.joining_channels.clear();
    state.leaving_channels.clear();
    state.closed_channels.clear();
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
                if (state.link_state == LinkState::Connected) {
                    clear_notices(state, NoticeSubject::Connection);
                }
                return false;
            },
            [&](WorkerEvent::CommandFailed& report) {
                clear_channel_sets(state);
                log_line(state, unlogged, std::move(report.text));
                return false;
            },
            [&](WorkerEvent::Finished& report) {
                log_line(state, unlogged, "desconectado: " + report.reason);
                state.link_state = LinkState::Disconnected;
                clear_name_sets(state);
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
    std::size_t unlogged = lines > tech_log_cap ? lines - tech_log_cap : 0;
    bool finished = false;
    for (WorkerEvent& report : reports) {
        finished = apply_report(state, std::move(report), unlogged) || finished;
    }
    if (finished) {
        state.worker_running = false;
        effects.emplace_back(Effect::StopWorker{});
    }
    return !reports.empty() || !tick.saves.empty();
}

}  // namespace velorin::gui
