/*
 * Tests connection::ReportQueue, the queue between the worker and the window. push keeps at most
 * one waiting snapshot, replacing an older one and returning what it released, and folds event
 * batches so the number of waiting events stays bounded. ReportChannel builds a channel over such
 * a queue and turns everything waiting into one UiMessage::Tick. The last two tests apply the same
 * reports twice: one by one with apply_worker_event, and through the queue in a single
 * handle_tick. What the window shows must come out the same both ways, so folding may drop only
 * what the tech log's cap would push out anyway.
 */
#include "app_test_support.hpp"

#include "connection/reports.hpp"
#include "bin/gui/tick.hpp"
#include "support/isolated.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velorin::gui {
namespace {

using client::ClientEvent;
using connection::ReportQueue;
namespace event = client::event;

// Wraps events in one Events report.
WorkerEvent batch(std::vector<ClientEvent> events) { return WorkerEvent::Events{std::move(events)}; }

// A snapshot holding a single channel, so two snapshots can be told apart by name.
WorkerEvent snapshot_with(std::string channel) {
    client::StateSnapshot snapshot;
    snapshot.channels.push_back(client::ChannelState(std::move(channel)));
    return WorkerEvent::Snapshot{std::move(snapshot)};
}

std::vector<WorkerEvent> take_all(ReportQueue& queue) { return queue.take_all(); }

// The channel between the worker and the window, with the folding queue the
// window's log size gives it.
struct ReportChannel {
    // The queue gets tech_log_cap, the same cap the window's log keeps.
    std::pair<Sender<WorkerEvent>, Receiver<WorkerEvent>> ends = make_channel<WorkerEvent>(ReportQueue(tech_log_cap));

    void send(WorkerEvent report) { ASSERT_TRUE(ends.first.send(std::move(report))); }
    // What the window's tick takes: everything waiting.
    UiMessage::Tick tick() { return UiMessage::Tick{ends.second.try_recv_all(), {}}; }
};

TEST(ReportQueue, ANewerSnapshotReplacesTheOneWaitingAndTheRestKeepsItsOrder) {
    ReportQueue queue(tech_log_cap);
    (void)queue.push(batch({event::Ping{"1"}}));
    (void)queue.push(WorkerEvent::Status{client::ConnectionStatus::Registered});
    (void)queue.push(snapshot_with("#old"));
    EXPECT_TRUE(queue.holds_snapshot());
    (void)queue.push(batch({event::Ping{"2"}}));
    (void)queue.push(WorkerEvent::CommandFailed{"no"});
    // The report returned as released is the one replaced snapshot.
    const auto released = queue.push(snapshot_with("#new"));
    ASSERT_EQ(released.reports.size(), 1u);

    // The old snapshot leaves its place and the new one stands where it was pushed; every other
    // report keeps its order.
    const std::vector<WorkerEvent> expected = {batch({event::Ping{"1"}}),
                                               WorkerEvent::Status{client::ConnectionStatus::Registered},
                                               batch({event::Ping{"2"}}), WorkerEvent::CommandFailed{"no"},
                                               snapshot_with("#new")};
    EXPECT_EQ(take_all(queue), expected);
    EXPECT_TRUE(queue.empty());
    // Taking everything also forgets that a snapshot was waiting.
    EXPECT_FALSE(queue.holds_snapshot());
}

TEST(ReportQueue, StaysBoundedUnderAFloodOfLines) {
    ReportQueue queue(tech_log_cap);
    // 100000 batches of two events each; after every push the waiting events must stay at most
    // twice fold_events_above.
    for (int i = 0; i < 100000; ++i) {
        (void)queue.push(batch({event::LineReceived{"line " + std::to_string(i)},
                                event::ChannelMessage{"#a", "bob", "text " + std::to_string(i)}}));
        ASSERT_LE(queue.events_waiting(), 2 * ReportQueue::fold_events_above);
    }
    // The newest lines are still there, in order.
    const auto reports = take_all(queue);
    ASSERT_FALSE(reports.empty());
    // The final report is still an Events batch that ends with the last message pushed.
    const auto& last = std::get<WorkerEvent::Events>(reports.back().value).events;
    EXPECT_EQ(last.back(), (ClientEvent{event::ChannelMessage{"#a", "bob", "text 99999"}}));
}

// Everything the window shows of these reports, applied one by one as they
// were sent, and through the folding queue and one tick.
struct Shown {
    std::vector<std::string> log;
    std::vector<std::string> joining;
    LinkState link = LinkState::Disconnected;
    std::vector<std::string> channels;
};

Shown shown(const AppState& state) {
    // Compares the log lines, the channels still being joined, the link state and the names of the
    // snapshot's channels.
    Shown out{state.tech_log, testing::joining_channels(state), state.link_state, {}};
    for (const auto& channel : state.snapshot.channels) out.channels.push_back(channel.name);
    return out;
}

bool operator==(const Shown& a, const Shown& b) {
    return a.log == b.log && a.joining == b.joining && a.link == b.link && a.channels == b.channels;
}

TEST(ReportQueue, WhatItFoldsAwayCouldNeverHaveBeenSeen) {
    // Joins and parts in three channels among a flood of lines, a quit, a
    // failed command and statuses: far more than the queue keeps.
    std::vector<WorkerEvent> reports;
    client::StateSnapshot members;
    for (const char* name : {"#a", "#b", "#c"}) {
        client::ChannelState channel(name);
        channel.ensure_user("carol");
        members.channels.push_back(std::move(channel));
    }
    // Each round adds 300 line and message pairs (12000 pairs over 40 rounds), 43 joins and 28
    // parts. Its joins go to #a on odd rounds and #b on even ones, and the round ends with a
    // status and the starting snapshot.
    for (int round = 0; round < 40; ++round) {
        std::vector<ClientEvent> events;
        for (int i = 0; i < 300; ++i) {
            const std::string n = std::to_string(round * 300 + i);
            events.push_back(event::LineReceived{":x PRIVMSG #a :" + n});
            events.push_back(event::ChannelMessage{"#a", "x", n});
            if (i % 7 == 0) events.push_back(event::UserJoined{"j" + n, round % 2 ? "#a" : "#b"});
            if (i % 11 == 0) events.push_back(event::UserParted{"j" + n, "#c", "bye " + n});
        }
        // carol leaves all three channels halfway through, in round 20.
        if (round == 20) events.push_back(event::UserQuit{"carol", "gone", {"#a", "#b", "#c"}});
        reports.push_back(batch(std::move(events)));
        reports.push_back(WorkerEvent::Status{round % 2 ? client::ConnectionStatus::Joined
                                                        : client::ConnectionStatus::Registered});
        if (round == 30) reports.push_back(WorkerEvent::CommandFailed{"invalid input: message cannot be empty"});
        reports.push_back(WorkerEvent::Snapshot{members});
    }

    AppState one_by_one;
    one_by_one.ui.language = Language::English;
    one_by_one.snapshot = members;
    // The reference: every report applied in the order it was sent.
    for (const WorkerEvent& report : reports) (void)apply_worker_event(one_by_one, report);

    AppState folded;
    folded.ui.language = Language::English;
    folded.snapshot = members;
    // Marked running, as the window is while a worker sends it reports.
    folded.worker_running = true;
    ReportChannel worker;
    for (const WorkerEvent& report : reports) worker.send(report);
    Effects effects;
    // handle_tick returns true here because the tick changed what is shown.
    EXPECT_TRUE(handle_tick(folded, worker.tick(), effects));

    EXPECT_EQ(shown(one_by_one), shown(folded));
    // The log is full at its cap, so the folded lines are ones it would have dropped anyway.
    EXPECT_EQ(folded.tech_log.size(), tech_log_cap);
    // Nothing more waited: the next tick changes nothing.
    EXPECT_FALSE(handle_tick(folded, worker.tick(), effects));
    // No tick along the way asked for an effect.
    EXPECT_TRUE(effects.empty());
}

TEST(ReportQueue, KeepsARefusedJoinWhoseLogLineAFloodPushesOut) {
    // A refused join of #full with numeric 471, followed by three times fold_events_above
    // single-line batches, enough for its log line to be folded away.
    std::vector<WorkerEvent> reports = {batch({event::JoinFailed{"#full", 471, "Cannot join channel (+l)"}})};
    for (std::size_t i = 0; i < 3 * ReportQueue::fold_events_above; ++i) {
        reports.push_back(batch({event::LineReceived{"line " + std::to_string(i)}}));
    }
    AppState folded;
    // Both channels are waiting to be joined; only #full gets a refusal.
    folded.buffers.join_asked("#full");
    folded.buffers.join_asked("#waiting");
    folded.worker_running = true;
    ReportChannel worker;
    for (const WorkerEvent& report : reports) worker.send(report);
    Effects effects;
    EXPECT_TRUE(handle_tick(folded, worker.tick(), effects));

    // The window no longer waits for the refused channel, though its log line is long gone.
    EXPECT_EQ(testing::joining_channels(folded), std::vector<std::string>{"#waiting"});
    EXPECT_EQ(folded.tech_log.size(), tech_log_cap);
    // The last line received is logged with a leading marker, once its isolates are stripped.
    EXPECT_EQ(test::without_isolates(folded.tech_log.back()),
              "< line " + std::to_string(3 * ReportQueue::fold_events_above - 1));
}

}  // namespace
}  // namespace velorin::gui
