/*
 * Drives the GUI's tick through a FakeWorker and checks how AppState changes. Each test sets up
 * state, queues WorkerEvents, and runs one tick, then checks the results: the technical log, the
 * link badge, the notices, the buffer bookkeeping kept by state.buffers, and the Effects that come
 * back. Snapshots are what settle requests: a join, leave or close that the user asked for is
 * resolved only when a snapshot lists the channel, drops it, or grows a conversation with new
 * lines. Finished and CommandFailed are the other events that clear pending requests.
 */
#include "bin/gui/tick.hpp"

#include "app_test_support.hpp"
#include "bin/gui/boot.hpp"
#include "bin/gui/notices.hpp"
#include "bin/gui/update.hpp"
#include "support/isolated.hpp"

#include <gtest/gtest.h>

namespace velorin::gui {
namespace {

using namespace testing;
namespace ev = client::event;

class Tick : public ::testing::Test {
protected:
    // The fake worker is attached to the fixture's own state when the fixture is built, so every
    // test starts with a worker in place.
    Tick() : worker(attach_fake_worker(state)) {}

    // Queues every event first and then runs a single tick. The whole list therefore arrives as
    // one batch, in order, and effects holds only what that tick returned.
    void deliver(std::vector<WorkerEvent> events) {
        for (auto& event : events) {
            worker.send(std::move(event));
        }
        effects = worker.run(state, worker.tick());
    }

    // Members are initialised in declaration order, so state must stay declared before worker,
    // whose initialiser uses it.
    AppState state;
    Effects effects;
    FakeWorker worker;
};

TEST_F(Tick, EventBatchesAreLoggedAndTheLinesComeWithTheSnapshot) {
    // #a starts with ana and bob, so the quit and kick below refer to users the snapshot knows.
    state.snapshot = snapshot_of({channel("#a", {"ana", "bob"})});
    const client::StateSnapshot before = state.snapshot;
    deliver({WorkerEvent::Events{{
        ev::UserJoined{"ana", "#a"},
        ev::UserQuit{"ana", "adiós", {"#a"}},
        ev::UserKicked{"#a", "op", "bob", "fuera"},
        ev::ChannelMessage{"#a", "ana", "hola"},
    }}});

    // The buffers are the snapshot's: a batch alone draws nothing in them.
    EXPECT_EQ(state.snapshot, before);
    // One technical-log line per event.
    std::vector<std::string> read;
    // Lines are compared after test::without_isolates, so only their visible words are checked.
    for (const std::string& line : state.tech_log) read.push_back(test::without_isolates(line));
    EXPECT_EQ(read, (std::vector<std::string>{"* ana ha entrado en #a", "* ana se ha desconectado: adiós",
                                              "* op ha expulsado a bob de #a: fuera", "[#a] <ana> hola"}));
}

TEST_F(Tick, AJoinStaysOnItsWayUntilTheServerConfirmsOrRefusesIt) {
    // #kicked is listed but not joined: joining it again waits for the server.
    client::ChannelState kicked = channel("#kicked");
    // channel() gives a joined channel, as #new shows by settling below; #kicked is turned back
    // into a listed but unjoined one.
    kicked.joined = false;
    for (const char* name : {"#kicked", "#banned", "#new"}) state.buffers.join_asked(name);
    deliver({WorkerEvent::Snapshot{snapshot_of({kicked, channel("#new")})}});
    // #new is settled because it is listed as joined. #kicked is listed but not joined and #banned
    // is not listed, so both are still joining.
    EXPECT_EQ(joining_channels(state), (std::vector<std::string>{"#banned", "#kicked"}));

    // The failed join ends the request for #banned, and the channel is not shown.
    deliver({WorkerEvent::Events{{ev::JoinFailed{"#banned", 474, "Cannot join channel (+b)"}}}});
    EXPECT_EQ(joining_channels(state), std::vector<std::string>{"#kicked"});
    EXPECT_FALSE(shows(state, BufferKey::channel("#banned")));

    kicked.joined = true;
    // Now listed as joined, #kicked settles too, and no join is left pending.
    deliver({WorkerEvent::Snapshot{snapshot_of({kicked, channel("#new")})}});
    EXPECT_TRUE(joining_channels(state).empty());
}

TEST_F(Tick, StatusesMoveTheBadge) {
    using S = client::ConnectionStatus;
    // Eight connection statuses fold into five badge states. Connected, Negotiating and
    // Registering all show as Connecting, and Registered and Joined both show as Connected.
    const std::pair<S, LinkState> cases[] = {
        {S::Disconnected, LinkState::Disconnected}, {S::Connected, LinkState::Connecting},
        {S::Negotiating, LinkState::Connecting},    {S::Registering, LinkState::Connecting},
        {S::Registered, LinkState::Connected},      {S::Joined, LinkState::Connected},
        {S::Disconnecting, LinkState::Disconnecting}, {S::Reconnecting, LinkState::Reconnecting},
    };
    // One tick per status, each checked on its own.
    for (const auto& [status, link] : cases) {
        deliver({WorkerEvent::Status{status}});
        EXPECT_EQ(state.link_state, link);
    }
}

TEST_F(Tick, AConnectionFailureIsShownUntilTheNextRegistration) {
    using S = client::ConnectionStatus;
    // A notice unrelated to the connection, raised first to show it outlives the connection
    // notices.
    raise_notice(state, Notice::Kind::SettingsNotSaved, "Permission denied");
    deliver({WorkerEvent::Status{S::Connected}, WorkerEvent::Events{{ev::ConnectionFailed{"transport error: x"}}},
             WorkerEvent::Events{{ev::Reconnecting{1, 2}}}, WorkerEvent::Status{S::Reconnecting}});
    // The saved-settings notice plus one connection-failure notice, whose retry_in is the 2 from
    // Reconnecting{1, 2}.
    ASSERT_EQ(state.notices.size(), 2u);
    const Notice& failed = state.notices.back();
    EXPECT_EQ(failed.kind, Notice::Kind::ConnectionFailed);
    EXPECT_EQ(failed.detail, "transport error: x");
    EXPECT_EQ(failed.retry_in, 2u);

    // A new attempt and its stages keep it; a loss takes its place.
    deliver({WorkerEvent::Status{S::Connected}, WorkerEvent::Status{S::Registering}});
    EXPECT_EQ(state.notices.back().kind, Notice::Kind::ConnectionFailed);
    // A loss replaces the failure instead of adding a third notice. Its retry_in becomes the 5
    // from Reconnecting{2, 5}.
    deliver({WorkerEvent::Events{{ev::Disconnected{"server closed connection"}}},
             WorkerEvent::Events{{ev::Reconnecting{2, 5}}}});
    ASSERT_EQ(state.notices.size(), 2u);
    EXPECT_EQ(state.notices.back(),
              (Notice{Notice::Kind::ConnectionLost, "server closed connection", state.notices.back().when, 5}));

    // The end of the worker keeps it too: it is still the last word on the connection.
    deliver({WorkerEvent::Finished{"disconnect requested"}});
    EXPECT_EQ(state.notices.back().kind, Notice::Kind::ConnectionLost);

    // Only a registration takes it away; the failed save stays.
    worker = attach_fake_worker(state);
    deliver({WorkerEvent::Status{S::Registered}});
    // Registration removes only the connection notice, so one notice is left.
    ASSERT_EQ(state.notices.size(), 1u);
    EXPECT_EQ(state.notices.front().kind, Notice::Kind::SettingsNotSaved);
}

TEST_F(Tick, ASnapshotSettlesTheChannelSets) {
    // Two channels asked to join and two asked to leave. The snapshot below lists one of each.
    state.buffers.join_asked("#new");
    state.buffers.join_asked("#pending");
    state.buffers.leave_asked("#old");
    state.buffers.leave_asked("#gone");
    deliver({WorkerEvent::Snapshot{snapshot_of({channel("#new"), channel("#old")})}});

    // #new is listed, so its join is settled; #pending is not listed yet, so it stays joining.
    EXPECT_EQ(joining_channels(state), std::vector<std::string>{"#pending"});
    // Still listed, so still hidden; the one the server dropped is forgotten
    // and would show again when listed.
    EXPECT_FALSE(shows(state, BufferKey::channel("#old")));
    deliver({WorkerEvent::Snapshot{snapshot_of({channel("#new"), channel("#old"), channel("#gone")})}});
    EXPECT_FALSE(shows(state, BufferKey::channel("#old")));
    // #gone was forgotten when the first snapshot left it out, so being listed again shows it.
    EXPECT_TRUE(shows(state, BufferKey::channel("#gone")));
    EXPECT_EQ(state.snapshot.channels.size(), 3u);
    // With #old hidden, the active buffer lands on #new.
    EXPECT_EQ(state.active_buffer, BufferKey::channel("#new"));
    EXPECT_TRUE(state.buffers.consistent());
}

TEST_F(Tick, AClosedActiveChannelStaysHiddenUntilTheServerDropsIt) {
    state.snapshot = snapshot_of({channel("#a"), channel("#b")});
    state.active_buffer = BufferKey::channel("#a");
    // Closing the active channel moves the active buffer to #b right away, before the server
    // answers.
    effects = worker.run(state, UiMessage::CloseBuffer{BufferKey::channel("#a")});
    EXPECT_EQ(state.active_buffer, BufferKey::channel("#b"));

    // The server still lists #a, with the extra argument 2 this time. It stays hidden, and nothing
    // is counted for it.
    deliver({WorkerEvent::Snapshot{snapshot_of({channel("#a", {}, 2), channel("#b")})}});
    EXPECT_EQ(state.active_buffer, BufferKey::channel("#b"));
    EXPECT_FALSE(shows(state, BufferKey::channel("#a")));
    EXPECT_EQ(state.buffers.activity_of(BufferKey::channel("#a")), Activity{});

    // Dropped by the server, then listed again (joined from elsewhere): shown.
    deliver({WorkerEvent::Snapshot{snapshot_of({channel("#b")})}});
    deliver({WorkerEvent::Snapshot{snapshot_of({channel("#a"), channel("#b")})}});
    EXPECT_TRUE(shows(state, BufferKey::channel("#a")));
}

TEST_F(Tick, AClosedConversationReopensOnlyForNewLines) {
    // The second argument to conversation() sets its line count: going from 3 to 4 below counts
    // exactly one new line.
    state.snapshot = snapshot_of({channel("#a")}, {conversation("bob", 3)});
    state.active_buffer = BufferKey::channel("#a");
    effects = worker.run(state, UiMessage::CloseBuffer{BufferKey::private_chat("bob")});

    const BufferKey bob = BufferKey::private_chat("bob");
    // The same conversation with no new lines keeps it closed, and no activity is counted.
    deliver({WorkerEvent::Snapshot{snapshot_of({channel("#a")}, {conversation("bob", 3)})}});
    EXPECT_FALSE(shows(state, bob));
    EXPECT_EQ(state.buffers.activity_of(bob), Activity{});

    // One new line reopens it with one unread line and no mention. The active buffer does not move
    // to it.
    deliver({WorkerEvent::Snapshot{snapshot_of({channel("#a")}, {conversation("bob", 4)})}});
    EXPECT_TRUE(shows(state, bob));
    EXPECT_EQ(state.buffers.activity_of(bob), (Activity{1, 0}));
    EXPECT_TRUE(state.buffers.consistent());
    EXPECT_EQ(state.active_buffer, BufferKey::channel("#a"));
}

TEST_F(Tick, OnlySomeonesWordsReopenAClosedConversation) {
    client::PrivateConversation bob = conversation("bob", 2);
    state.snapshot = snapshot_of({channel("#a")}, {bob});
    state.active_buffer = BufferKey::channel("#a");
    effects = worker.run(state, UiMessage::CloseBuffer{BufferKey::private_chat("bob")});

    // Told in the conversation, but not said to the user.
    bob.push_line(client::new_event_line(client::LineEvent::Quit, "bob", "bye", "0"));
    bob.push_line(client::new_event_line(client::LineEvent::ConnectionLost, "", "server closed connection", "0"));
    deliver({WorkerEvent::Snapshot{snapshot_of({channel("#a")}, {bob})}});
    EXPECT_FALSE(shows(state, BufferKey::private_chat("bob")));

    // A message from bob reopens it. Only this message is counted, not the two event lines before
    // it.
    bob.push_message("bob", "back again", false, false, client::LineKind::Other, "0");
    deliver({WorkerEvent::Snapshot{snapshot_of({channel("#a")}, {bob})}});
    EXPECT_TRUE(shows(state, BufferKey::private_chat("bob")));
    EXPECT_EQ(state.buffers.activity_of(BufferKey::private_chat("bob")), (Activity{1, 0}));
}

TEST_F(Tick, AFullConversationStillReopensWhenLinesArrive) {
    // The history holds its last 1000 lines however many arrive; the running
    // count tells the new ones apart.
    client::PrivateConversation full = conversation("bob", 1000);
    state.snapshot = snapshot_of({channel("#a")}, {full});
    state.active_buffer = BufferKey::channel("#a");
    effects = worker.run(state, UiMessage::CloseBuffer{BufferKey::private_chat("bob")});

    // The push keeps the history at 1000 lines, so comparing sizes would see no change. The tick
    // must still find one new line.
    full.push_message("bob", "one more", false, false, client::LineKind::Other, "0");
    ASSERT_EQ(full.messages.size(), 1000u);
    deliver({WorkerEvent::Snapshot{snapshot_of({channel("#a")}, {full})}});

    EXPECT_TRUE(shows(state, BufferKey::private_chat("bob")));
    EXPECT_EQ(state.buffers.activity_of(BufferKey::private_chat("bob")), (Activity{1, 0}));
}

TEST_F(Tick, BuffersThatAreNoLongerLiveLoseTheirBookkeeping) {
    // zoe is kept by being open, #joining by a pending join and #kept by being listed. #gone and
    // "old" have none of these.
    state.buffers.open_private("zoe");
    state.buffers.join_asked("#joining");
    for (const char* name : {"#gone", "#joining", "#kept"}) state.buffers.count_lines(BufferKey::channel(name), {1, 0});
    for (const char* nick : {"zoe", "old"}) state.buffers.count_lines(BufferKey::private_chat(nick), {1, 0});

    // Every buffer starts with one unread line; this snapshot lists only #kept.
    deliver({WorkerEvent::Snapshot{snapshot_of({channel("#kept")})}});

    EXPECT_EQ(state.buffers.activity_of(BufferKey::private_chat("old")), Activity{});
    EXPECT_EQ(state.buffers.activity_of(BufferKey::channel("#gone")), Activity{});
    for (const BufferKey& live : {BufferKey::private_chat("zoe"), BufferKey::channel("#joining"), BufferKey::channel("#kept")}) {
        EXPECT_EQ(state.buffers.activity_of(live), (Activity{1, 0})) << live.name;
    }
    // Three live buffers with one unread line each give 3 in total; the two dropped buffers add
    // nothing.
    EXPECT_EQ(state.buffers.unread_and_mentions(), (std::pair<std::uint64_t, std::uint64_t>{3, 0}));
}

TEST_F(Tick, UnreadCountsUseTheSnapshotNickOrTheTypedOne) {
    // The typed nickname has spaces around it, and the active buffer is #b, so lines in #a are
    // counted as unread.
    state.nickname_input = "  ana ";
    state.active_buffer = BufferKey::channel("#b");
    deliver({WorkerEvent::Snapshot{snapshot_of({channel("#a", {"bob"}), channel("#b")})}});

    client::ChannelState a = channel("#a", {"bob"});
    // The first snapshot carries no nickname, so "hi ana" is matched against the typed one. The
    // surrounding spaces do not stop the match, and it counts as a mention.
    a.push_channel_message("bob", "hi ana", false, false, client::LineKind::Other, "0");
    deliver({WorkerEvent::Snapshot{snapshot_of({a, channel("#b")})}});
    EXPECT_EQ(state.buffers.activity_of(BufferKey::channel("#a")), (Activity{1, 1}));

    a.push_channel_message("bob", "hi ana again", false, false, client::LineKind::Other, "0");
    // Now the snapshot's nickname, "ana_", is used instead. "hi ana again" does not contain it, so
    // the line is unread but not a mention: {2, 1}.
    deliver({WorkerEvent::Snapshot{snapshot_of({a, channel("#b")}, {}, std::string("ana_"))}});
    EXPECT_EQ(state.buffers.activity_of(BufferKey::channel("#a")), (Activity{2, 1}));
}

TEST_F(Tick, ACommandFailureEmptiesTheChannelSets) {
    state.snapshot = snapshot_of({channel("#b")}, {conversation("bob", 1)});
    state.buffers.join_asked("#a");
    state.buffers.leave_asked("#b");
    // A closed conversation, recorded with its line count of 1.
    state.buffers.close_private("bob", 1);
    deliver({WorkerEvent::CommandFailed{"esperando reconexión"}});

    // The failure clears the pending joins and leaves: #a is no longer joining, and #b, asked to
    // leave, shows again. The closed conversation stays closed.
    EXPECT_TRUE(joining_channels(state).empty());
    EXPECT_TRUE(shows(state, BufferKey::channel("#b")));
    EXPECT_FALSE(shows(state, BufferKey::private_chat("bob")));
    EXPECT_EQ(state.tech_log, std::vector<std::string>{"esperando reconexión"});
    // The failure text goes to the technical log, but the worker keeps running and no effect is
    // asked for.
    EXPECT_TRUE(state.worker_running);
    EXPECT_TRUE(effects.empty());
}

TEST_F(Tick, TheWorkersEndKeepsTheBuffersAndStopsTheTick) {
    state.snapshot = snapshot_of({channel("#a")}, {conversation("bob", 1)});
    state.active_buffer = BufferKey::channel("#a");
    state.link_state = LinkState::Connected;
    // This replaces the snapshot set two lines above and adds a second conversation, zoe, with 2
    // lines.
    state.snapshot = snapshot_of({channel("#a")}, {conversation("bob", 1), conversation("zoe", 2)});
    state.buffers.join_asked("#b");
    state.buffers.close_private("zoe", 2);
    state.buffers.open_private("cid");

    // Finished comes first in the batch and a status report after it, both in one tick.
    deliver({WorkerEvent::Finished{"disconnect requested"}, WorkerEvent::Status{client::ConnectionStatus::Joined}});

    // A report after the end in the same tick is still applied; the worker's end is let go.
    EXPECT_EQ(state.link_state, LinkState::Connected);
    EXPECT_FALSE(state.worker_running);
    // One StopWorker effect is returned for the worker's end.
    EXPECT_EQ(effects, Effects{Effect::StopWorker{}});
    EXPECT_EQ(state.tech_log, std::vector<std::string>{"desconectado: disconnect requested"});
    EXPECT_TRUE(joining_channels(state).empty());
    EXPECT_EQ(state.snapshot.channels.size(), 1u);
    EXPECT_EQ(state.active_buffer, BufferKey::channel("#a"));
    // What was closed is forgotten, what was open stays.
    EXPECT_EQ(state.buffers.visible(state.snapshot),
              (std::vector<BufferKey>{BufferKey::channel("#a"), BufferKey::private_chat("bob"),
                                      BufferKey::private_chat("cid"), BufferKey::private_chat("zoe")}));

    // The tick stops with the worker.
    EXPECT_FALSE(subscription(state).tick);
}

TEST_F(Tick, TheEndReportAloneShowsTheDisconnectedBadge) {
    // Starting from Disconnecting, Finished on its own sets the badge to Disconnected.
    state.link_state = LinkState::Disconnecting;
    deliver({WorkerEvent::Finished{"ui closed"}});
    EXPECT_EQ(state.link_state, LinkState::Disconnected);
    EXPECT_FALSE(state.worker_running);
}

}  // namespace
}  // namespace velorin::gui
