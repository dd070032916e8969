/*
 * Checks what build_snapshot and state_from_snapshot produce. Snapshots list channels,
 * conversations and whois entries sorted by folded name, and the server's channel list sorted by
 * the names as sent. A state rebuilt from a snapshot behaves like the state it came from. A
 * snapshot already taken never changes when the live state goes on. The two thread tests hand
 * snapshots across threads: a worker owns the ClientState and queues snapshots under a mutex, and
 * the main thread waits on a condition variable, drains the queue and checks each snapshot.
 */
#include "client/state/snapshot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace velorin::client {
namespace {

// Gathers one string field from each item of a list, in the list's order, through a pointer to
// member, so a test can compare a snapshot's ordering as plain names.
template <class List, class Field>
std::vector<std::string> names(const List& list, Field field) {
    std::vector<std::string> out;
    for (const auto& item : list) out.push_back(item.*field);
    return out;
}

TEST(BuildSnapshot, EmptyStateGivesEmptySnapshot) {
    // A fresh state must give a snapshot equal to a default-constructed one.
    EXPECT_EQ(build_snapshot(new_client_state()), StateSnapshot{});
}

TEST(BuildSnapshot, ListsHoldOneEntryPerNameSortedByTheFoldedName) {
    ClientState state = new_client_state();
    // The seven topics name only five channels: "#B" and "#Help" fold onto "#b" and "#help", so
    // they land in entries already made instead of adding new ones.
    for (std::string_view c : {"#b", "#a", "#B", "#help", "#Help", "#ñ", "#z"}) {
        apply_event(state, event::Topic{std::string(c), "t"}, std::nullopt);
    }
    // Each nickname gets both a conversation and a whois entry; "alice" folds onto "Alice",
    // leaving three of each.
    for (std::string_view n : {"bob", "Alice", "Zed", "alice"}) {
        apply_event(state, event::PrivateMessage{std::string(n), "hi", "me"}, "t");
        apply_event(state, event::WhoisEnd{std::string(n)}, std::nullopt);
    }
    // List entries are not folded, so "#B" stays apart from "#b", while the second "#b" replaces
    // the first one's topic and user count.
    apply_event(state, event::ChannelListEntry{"#b", "", 1}, std::nullopt);
    apply_event(state, event::ChannelListEntry{"#a", "", 1}, std::nullopt);
    apply_event(state, event::ChannelListEntry{"#B", "", 1}, std::nullopt);
    apply_event(state, event::ChannelListEntry{"#b", "replaced", 9}, std::nullopt);
    apply_event(state, event::Registered{"me", ""}, std::nullopt);
    apply_event(state, event::ChannelListEnd{}, std::nullopt);

    // Named as first met; the channel list keeps the server's names as they are.
    const StateSnapshot snapshot = build_snapshot(state);
    const std::vector<std::string> people = {"Alice", "bob", "Zed"};
    // Sorted by folded name, the expected order puts "#ñ" last, after every ASCII name.
    EXPECT_EQ(names(snapshot.channels, &ChannelState::name),
              (std::vector<std::string>{"#a", "#b", "#help", "#z", "#ñ"}));
    // Lookups fold the name they are given, so "#HELP" and "ZED" both find the third entry of
    // their list.
    EXPECT_EQ(find_channel(snapshot, "#HELP"), &snapshot.channels[2]);
    EXPECT_EQ(find_private(snapshot, "ZED"), &snapshot.private_chats[2]);
    EXPECT_EQ(names(snapshot.private_chats, &PrivateConversation::nick), people);
    EXPECT_EQ(names(snapshot.whois, &WhoisInfo::nick), people);
    // Compared as given, "#B" sorts before "#a" because upper-case ASCII letters come before
    // lower-case ones.
    EXPECT_EQ(names(snapshot.channel_list, &ChannelListEntry::channel), (std::vector<std::string>{"#B", "#a", "#b"}));
    EXPECT_EQ(snapshot.channel_list[2], (ChannelListEntry{"#b", "replaced", 9}));
    EXPECT_EQ(snapshot.nick, "me");
    EXPECT_TRUE(snapshot.channel_list_complete);
}

TEST(StateFromSnapshot, HoldsWhatTheSnapshotShowsAndCarriesOnAsTheStateItCameFrom) {
    ClientState state = new_client_state();
    // The casemapping and prefix table come first; the rebuilt state must still fold names the
    // same way for the lookups under other spellings below to succeed.
    apply_event(state, event::ISupport{{"CASEMAPPING=ascii", "PREFIX=(ov)@+"}}, std::nullopt);
    apply_event(state, event::Registered{"me", ""}, std::nullopt);
    (void)note_join_request(state, JoinRequest{"#Keyed", "sesame"});
    // The key noted with the join request becomes the channel's key once this own join arrives.
    apply_event(state, event::UserJoined{"me", "#Keyed"}, std::nullopt);
    apply_event(state, event::UserJoined{"Bob", "#Keyed"}, std::nullopt);
    // A time tag and msgid "m1" are given so that the replay at the end can be recognised as a
    // line already held.
    apply_event(state, event::ChannelMessage{"#Keyed", "Bob", "hi"}, "2026-12-17T10:00:00.000Z", "m1");
    apply_event(state, event::PrivateMessage{"Bob", "psst", "me"}, std::nullopt);
    apply_event(state, event::WhoisUser{"Bob", "b", "host", "Bob B"}, std::nullopt);

    // Snapshotting the rebuilt state must give an equal snapshot, so nothing the snapshot shows is
    // lost on the way.
    ClientState again = state_from_snapshot(build_snapshot(state));
    EXPECT_EQ(build_snapshot(again), build_snapshot(state));
    // Found under any spelling the mapping allows, members indexed as before.
    ASSERT_NE(find_channel(again, "#keyed"), nullptr);
    EXPECT_EQ(find_channel(again, "#keyed")->key, "sesame");
    EXPECT_EQ(channels_with_member(again, "bob"), channels_with_member(state, "bob"));
    ASSERT_NE(find_private(again, "BOB"), nullptr);

    // What a loss does to it, it does as to the state itself.
    mark_connection_lost(state, "disconnect requested");
    // Both states are marked lost the same way, so their rejoin lists must agree, holding the
    // keyed channel with its key.
    mark_connection_lost(again, "disconnect requested");
    EXPECT_TRUE(build_snapshot(again).link_lost);
    EXPECT_EQ(channels_to_rejoin(again), channels_to_rejoin(state));
    EXPECT_EQ(channels_to_rejoin(again), (std::vector<JoinRequest>{{"#Keyed", "sesame"}}));
    // A snapshot of a lost link is not marked a second time.
    ClientState lost = state_from_snapshot(build_snapshot(again));
    // The snapshot already records link_lost, so this mark adds no second ConnectionLost line: the
    // conversation holds "psst" plus the line from the first loss, two in all.
    mark_connection_lost(lost, "again");
    EXPECT_EQ(find_private(lost, "Bob")->messages.size(), 2u);
    // The line played back after it is known.
    apply_event(lost, event::ChannelMessage{"#Keyed", "Bob", "hi"}, "2026-12-17T10:00:00.000Z", "m1");
    EXPECT_EQ(find_channel(lost, "#Keyed")->messages.size(), find_channel(again, "#Keyed")->messages.size());
}

TEST(BuildSnapshot, NeverChangesAfterItWasTaken) {
    ClientState state = new_client_state();
    apply_event(state, event::ISupport{{"PREFIX=(ov)@+"}}, std::nullopt);
    apply_event(state, event::NamesReply{"#c", {{"bob", ""}}}, std::nullopt);
    // A thousand lines fill the history exactly to its cap, so the copy taken below holds lines
    // "0" to "999".
    for (int i = 0; i < 1000; ++i) apply_event(state, event::ChannelMessage{"#c", "bob", std::to_string(i)}, "t");
    apply_event(state, event::PrivateMessage{"ann", "hi", "me"}, "t");
    apply_event(state, event::WhoisUser{"ann", "u", "h", "Ann"}, std::nullopt);
    apply_event(state, event::ChannelListEntry{"#c", "topic", 1}, std::nullopt);

    const StateSnapshot taken = build_snapshot(state);
    // The lines are copied out now, so the later comparison shows whether the history the snapshot
    // holds changed underneath it.
    std::vector<MessageEntry> lines(taken.channels[0].messages.begin(), taken.channels[0].messages.end());

    // Each change below touches something the snapshot holds: the history, prefixes, topic,
    // members, a conversation, whois data, the channel list and the own nick.
    apply_event(state, event::ChannelMessage{"#c", "bob", "later"}, "t");
    apply_event(state, event::ChannelModeChanged{"#c", "op", "+ov", {"bob", "bob"}}, std::nullopt);
    apply_event(state, event::Topic{"#c", "new topic"}, std::nullopt);
    apply_event(state, event::UserJoined{"zed", "#c"}, std::nullopt);
    apply_event(state, event::NickChanged{"ann", "anna"}, std::nullopt);
    apply_event(state, event::PrivateMessage{"ann", "again", "me"}, "t");
    apply_event(state, event::WhoisUser{"ann", "x", "y", "z"}, std::nullopt);
    apply_event(state, event::ChannelListStart{}, std::nullopt);
    apply_event(state, event::Registered{"me", ""}, std::nullopt);

    const ChannelState& c = taken.channels[0];
    EXPECT_EQ(std::vector<MessageEntry>(c.messages.begin(), c.messages.end()), lines);
    EXPECT_EQ(c.messages.back().text, "999");
    EXPECT_EQ(c.total_lines, 1000u);
    EXPECT_FALSE(c.topic);
    EXPECT_EQ(c.users.size(), 1u);
    EXPECT_EQ(c.users[0].prefixes, "");
    EXPECT_EQ(names(taken.private_chats, &PrivateConversation::nick), (std::vector<std::string>{"ann"}));
    EXPECT_EQ(taken.private_chats[0].messages.size(), 1u);
    EXPECT_EQ(taken.whois[0].username, "u");
    EXPECT_EQ(taken.channel_list.size(), 1u);
    EXPECT_FALSE(taken.nick);

    const StateSnapshot later = build_snapshot(state);
    // The line, then the mode change and the join told as lines of their own.
    const MessageHistory& grown = later.channels[0].messages;
    EXPECT_EQ(grown[grown.size() - 3].text, "later");
    EXPECT_EQ(grown[grown.size() - 2].event, LineEvent::Mode);
    EXPECT_EQ(grown.back().event, LineEvent::Join);
    // The thousand lines plus "later", a Mode line and a Join line make 1003; the topic told
    // without a setter adds no line.
    EXPECT_EQ(later.channels[0].total_lines, 1003u);
    // The +ov on bob gives "@+" in the order of the PREFIX table.
    EXPECT_EQ(later.channels[0].users.find("bob")->prefixes, "@+");
    // ChannelListStart emptied the live list, while the earlier snapshot kept its one entry.
    EXPECT_TRUE(later.channel_list.empty());
    EXPECT_NE(later, taken);
}

TEST(BuildSnapshot, LongChannelListingStaysSortedAndEarlierSnapshotsKeepTheirEntries) {
    ClientState state = new_client_state();
    std::map<std::string, std::uint32_t> expected;
    StateSnapshot midway;
    for (std::uint32_t i = 0; i < 3000; ++i) {
        // A scattered order with every fifth name sent twice.
        const std::uint32_t n = (i * 7919) % 2500;
        const std::string name = "#c" + std::to_string(n);
        apply_event(state, event::ChannelListEntry{name, "t", i}, std::nullopt);
        expected[name] = i;
        // Taken after entries 0 to 1500. Their names are all distinct since i is below 2500, hence
        // 1501 entries, each with a count no larger than 1500.
        if (i == 1500) midway = build_snapshot(state);
    }
    const StateSnapshot snapshot = build_snapshot(state);
    // std::map iterates in byte order of the name, so walking both together checks the order and
    // that each repeated name kept its last count.
    ASSERT_EQ(snapshot.channel_list.size(), expected.size());
    auto want = expected.begin();
    for (const ChannelListEntry& entry : snapshot.channel_list) {
        EXPECT_EQ(entry.channel, want->first);
        EXPECT_EQ(entry.users, want->second);
        ++want;
    }
    ASSERT_EQ(midway.channel_list.size(), 1501u);
    EXPECT_TRUE(std::is_sorted(midway.channel_list.begin(), midway.channel_list.end(),
                               [](const auto& a, const auto& b) { return a.channel < b.channel; }));
    for (const ChannelListEntry& entry : midway.channel_list) EXPECT_LE(entry.users, 1500u);
    // The live list also holds one entry per name, the repeats having replaced earlier ones.
    EXPECT_EQ(state.channel_list.size(), expected.size());
}

// The GUI reads snapshots on its own thread while the worker keeps adding
// lines to the histories they share.
TEST(BuildSnapshot, CanBeReadOnAnotherThreadWhileTheStateGrows) {
    // Each snapshot is queued with the index of the last line written before it, so the reader
    // knows exactly which lines it must hold.
    struct Taken {
        StateSnapshot snapshot;
        int last;
    };
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Taken> queue;
    bool done = false;

    // Only the worker touches the ClientState; only finished snapshots cross to the main thread,
    // and only under the mutex.
    std::thread worker([&] {
        ClientState state = new_client_state();
        for (int i = 0; i < 3000; ++i) {
            apply_event(state, event::ChannelMessage{"#c", "bob", std::to_string(i)}, "t");
            // Snapshots at i = 0, 7, …, 2996 make 429 in all, the count checked at the end.
            if (i % 7 == 0) {
                std::lock_guard lock(mutex);
                queue.push_back({build_snapshot(state), i});
                ready.notify_one();
            }
        }
        std::lock_guard lock(mutex);
        done = true;
        ready.notify_one();
    });

    int checked = 0;
    for (;;) {
        std::unique_lock lock(mutex);
        // The wait returns once a snapshot is queued or the worker is done; an empty queue after
        // that means done, which ends the loop.
        ready.wait(lock, [&] { return done || !queue.empty(); });
        if (queue.empty()) break;
        Taken taken = std::move(queue.front());
        queue.pop_front();
        // Unlocked before checking, so the worker keeps adding lines while this snapshot is read.
        lock.unlock();

        const MessageHistory& lines = taken.snapshot.channels[0].messages;
        // The history caps at 1000 lines. A snapshot at last = 2996 holds "1997" to "2996", and
        // one at last = 14 holds the 15 lines "0" to "14".
        ASSERT_EQ(lines.size(), std::min(taken.last + 1, 1000));
        int expected = taken.last + 1 - static_cast<int>(lines.size());
        for (const MessageEntry& line : lines) ASSERT_EQ(line.text, std::to_string(expected++));
        ++checked;
    }
    worker.join();
    EXPECT_EQ(checked, 429);
}

// The members of a big channel, read on the GUI's thread while the worker
// goes on changing them: each snapshot shows the members as they were when
// it was taken.
TEST(BuildSnapshot, MembersCanBeReadOnAnotherThreadWhileTheWorkerChangesThem) {
    // The members are copied out on the worker's thread when the snapshot is taken, to compare
    // with what the snapshot shows later.
    struct Taken {
        StateSnapshot snapshot;
        std::vector<ChannelUser> members;
    };
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Taken> queue;
    bool done = false;

    std::thread worker([&] {
        ClientState state = new_client_state();
        apply_event(state, event::ISupport{{"PREFIX=(ov)@+"}}, std::nullopt);
        std::vector<ChannelUser> names;
        // 5000 members, every fiftieth an op, so a large member list is shared into each snapshot.
        for (int i = 0; i < 5000; ++i) names.push_back({"m" + std::to_string(i), i % 50 == 0 ? "@" : ""});
        apply_event(state, event::NamesReply{"#big", names}, std::nullopt);
        for (int i = 0; i < 3000; ++i) {
            // Each step picks a scattered member and, by i mod 4, does one of four things. It
            // quits that member, adds a new joiner, renames the member with a trailing underscore,
            // or gives +v to that name with the underscore.
            const std::string nick = "m" + std::to_string((i * 7919) % 5000);
            switch (i % 4) {
                case 0:
                    apply_event(state, event::UserQuit{nick, std::nullopt}, std::nullopt);
                    break;
                case 1:
                    apply_event(state, event::UserJoined{"new" + std::to_string(i), "#big"}, std::nullopt);
                    break;
                case 2:
                    apply_event(state, event::NickChanged{nick, nick + "_"}, std::nullopt);
                    break;
                default:
                    apply_event(state, event::ChannelModeChanged{"#big", "op", "+v", {nick + "_"}}, std::nullopt);
                    break;
            }
            // Steps 0, 150, …, 2850 give 20 snapshots.
            if (i % 150 == 0) {
                const MemberList& users = find_channel(state, "#big")->users;
                Taken taken{build_snapshot(state), {users.begin(), users.end()}};
                std::lock_guard lock(mutex);
                queue.push_back(std::move(taken));
                ready.notify_one();
            }
        }
        std::lock_guard lock(mutex);
        done = true;
        ready.notify_one();
    });

    int checked = 0;
    for (;;) {
        std::unique_lock lock(mutex);
        ready.wait(lock, [&] { return done || !queue.empty(); });
        if (queue.empty()) break;
        Taken taken = std::move(queue.front());
        queue.pop_front();
        lock.unlock();

        const MemberList& users = taken.snapshot.channels[0].users;
        ASSERT_EQ(users.size(), taken.members.size());
        // Equal in size and order to the copy made at the time, though the worker changed the list
        // after it.
        ASSERT_TRUE(std::equal(users.begin(), users.end(), taken.members.begin()));
        const auto voiced = std::count_if(taken.members.begin(), taken.members.end(),
                                          [](const ChannelUser& m) { return in_group(m, MemberGroup::Voiced); });
        // The list's own count for a group must agree with testing each member one by one.
        ASSERT_EQ(users.count(MemberGroup::Voiced), static_cast<std::size_t>(voiced));
        ++checked;
    }
    worker.join();
    EXPECT_EQ(checked, 20);
}

}  // namespace
}  // namespace velorin::client
