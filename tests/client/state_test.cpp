/*
 * Tests how apply_event and the helpers around ClientState keep a client's view of the server.
 * They cover how events build channels, members, line histories, private conversations, whois
 * entries and the channel list, how a lost and restored link is recorded, and how lines played
 * back again are recognised. Most tests start from new_client_state, feed events with a time tag
 * or std::nullopt, then read the state through find_channel, find_private, find_whois and
 * channels_with_member. Registered sets the own nick, which decides whether a join, part, kick or
 * nick change is the user's own. An ISupport event with PREFIX or CASEMAPPING comes first where
 * prefixes or case folding matter.
 */
#include "client/state/client_state.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace velorin::client {
namespace {

// Records a test failure when the channel is missing, then returns a static empty channel, so the
// caller can go on reading fields without dereferencing null.
const ChannelState& channel(const ClientState& state, std::string_view name) {
    const ChannelState* found = find_channel(state, name);
    EXPECT_NE(found, nullptr) << name;
    static const ChannelState none;
    return found ? *found : none;
}

// Member nicknames in the order the member list iterates them, which the tests use to check where
// joins, renames and names replies place members.
std::vector<std::string> nicks(const ChannelState& c) {
    std::vector<std::string> out;
    for (const ChannelUser& u : c.users) out.push_back(u.nick);
    return out;
}

// Returns "<absent>" for a nickname not in the list, so a missing member is told apart from one
// with no prefixes.
std::string prefixes_of(const ChannelState& c, std::string_view nick) {
    const ChannelUser* user = c.users.find(nick);
    return user ? user->prefixes : "<absent>";
}

// Builds a state after an ISupport event limiting channel types to "#" and carrying one more token
// from the caller, such as a PREFIX table.
ClientState state_with_prefix(std::string prefix) {
    ClientState state = new_client_state();
    apply_event(state, event::ISupport{{"CHANTYPES=#", std::move(prefix)}}, std::nullopt);
    return state;
}

TEST(ClientState, StartsEmpty) {
    const ClientState state = new_client_state();
    EXPECT_FALSE(state.nick);
    EXPECT_TRUE(state.channels.empty());
    EXPECT_TRUE(state.private_chats.empty());
    EXPECT_TRUE(state.whois.empty());
    EXPECT_TRUE(state.channel_list.empty());
    EXPECT_FALSE(state.channel_list_complete);
    EXPECT_TRUE(state.server_support.prefix_modes.empty());
}

TEST(ClientState, MessagesAreStoredWithTheirFlagsAndMakeTheSenderAMember) {
    ClientState state = new_client_state();
    apply_event(state, event::ChannelMessage{"#chan", "bob", "hi"}, "2024-01-01T00:00:00.000Z");
    apply_event(state, event::ChannelNotice{"#chan", "srv", "note"}, "t2");
    apply_event(state, event::ChannelAction{"#chan", "bob", "waves"}, "t3");

    const ChannelState& c = channel(state, "#chan");
    ASSERT_EQ(c.messages.size(), 3u);
    // The MessageEntry fields are sender, text, timestamp, notice flag, action flag and kind: a
    // notice sets the fourth, an action the fifth.
    EXPECT_EQ(c.messages[0], (MessageEntry{"bob", "hi", "2024-01-01T00:00:00.000Z", false, false, LineKind::Other}));
    EXPECT_EQ(c.messages[1], (MessageEntry{"srv", "note", "t2", true, false, LineKind::Other}));
    EXPECT_EQ(c.messages[2], (MessageEntry{"bob", "waves", "t3", false, true, LineKind::Other}));
    // The sender of each channel line becomes a member with no prefixes, in the order first seen.
    EXPECT_EQ(nicks(c), (std::vector<std::string>{"bob", "srv"}));
    EXPECT_EQ(prefixes_of(c, "bob"), "");
    EXPECT_EQ(c.total_lines, 3u);
}

TEST(ClientState, TimestampIsTheTagAsReceivedElseUnixSeconds) {
    ClientState state = new_client_state();
    // An empty time tag is still a tag and is kept as given, not replaced by the clock.
    apply_event(state, event::PrivateMessage{"bob", "tagged empty", "me"}, std::string());
    const std::string before = unix_time_string();
    // Without a tag the line is stamped with Unix seconds; reading the clock before and after
    // bounds the stamp.
    apply_event(state, event::PrivateMessage{"bob", "untagged", "me"}, std::nullopt);
    const std::string after = unix_time_string();

    const PrivateConversation* bob = find_private(state, "bob");
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->messages[0].timestamp, "");
    const std::string& stamped = bob->messages[1].timestamp;
    ASSERT_FALSE(stamped.empty());
    EXPECT_EQ(stamped.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_LE(std::stoll(before), std::stoll(stamped));
    EXPECT_LE(std::stoll(stamped), std::stoll(after));
}

TEST(ClientState, PrivateKindsGoToTheSendersConversation) {
    ClientState state = new_client_state();
    apply_event(state, event::PrivateMessage{"bob", "hi", "me"}, "1");
    apply_event(state, event::PrivateNotice{"bob", "note", "me"}, "2");
    apply_event(state, event::PrivateAction{"bob", "waves", "me"}, "3");

    const PrivateConversation* bob = find_private(state, "bob");
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->nick, "bob");
    ASSERT_EQ(bob->messages.size(), 3u);
    EXPECT_TRUE(bob->messages[1].notice);
    EXPECT_TRUE(bob->messages[2].action);
    // An action keeps the peer as sender and lands in the peer's conversation like any private
    // line from bob.
    EXPECT_EQ(bob->messages[2].sender, "bob");
}

TEST(ClientState, ServerEchoOfOwnPrivateLineGoesToTheTargetsConversation) {
    ClientState state = new_client_state();
    apply_event(state, event::Registered{"me", "Welcome"}, std::nullopt);
    // A private line from the own nick is the server's echo and is filed under its target: bob's
    // conversation here, and one's own for a line sent to oneself.
    apply_event(state, event::PrivateMessage{"me", "hello bob", "bob"}, "1");
    apply_event(state, event::PrivateMessage{"me", "note to self", "me"}, "2");

    const PrivateConversation* bob = find_private(state, "bob");
    ASSERT_NE(bob, nullptr);
    ASSERT_EQ(bob->messages.size(), 1u);
    EXPECT_EQ(bob->messages[0].sender, "me");
    EXPECT_EQ(bob->messages[0].kind, LineKind::Other);
    const PrivateConversation* self = find_private(state, "me");
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->messages.size(), 1u);
}

TEST(ClientState, HistoriesKeepTheNewestThousandLinesAndCountEveryLine) {
    ClientState state = new_client_state();
    // At i = 1001 the channel has seen one line over the cap, so the oldest line "1" has gone and
    // "2" is first.
    for (int i = 1; i <= 1500; ++i) {
        apply_event(state, event::ChannelMessage{"#chan", "bob", std::to_string(i)}, "t");
        apply_event(state, event::PrivateMessage{"bob", std::to_string(i), "me"}, "t");
        if (i == 1001) {
            EXPECT_EQ(channel(state, "#chan").messages.front().text, "2");
        }
    }
    const ChannelState& c = channel(state, "#chan");
    const PrivateConversation& p = *find_private(state, "bob");
    for (const MessageHistory* history : {&c.messages, &p.messages}) {
        ASSERT_EQ(history->size(), 1000u);
        // After 1500 lines only the newest thousand remain, "501" to "1500", in order, while
        // total_lines still counts all 1500.
        int expected = 501;
        for (const MessageEntry& line : *history) EXPECT_EQ(line.text, std::to_string(expected++));
    }
    EXPECT_EQ(c.total_lines, 1500u);
    EXPECT_EQ(p.total_lines, 1500u);
}

TEST(ClientState, EventsThatNameAChannelCreateIt) {
    // Each event names a different channel, none of them joined, and each must leave a channel
    // under that name.
    const std::vector<ClientEvent> events = {
        event::ChannelMessage{"#m", "bob", "hi"},
        event::Topic{"#t", "topic"},
        event::ChannelModeChanged{"#mode", "op", "+n", {}},
        event::NamesReply{"#names", {{"bob", "@"}}},
        event::ChannelCreated{"#created", "123"},
        event::UserParted{"bob", "#parted", std::nullopt},
        event::UserKicked{"#kicked", "op", "bob", std::nullopt},
    };
    ClientState state = new_client_state();
    for (const auto& e : events) apply_event(state, e, std::nullopt);
    for (std::string_view name : {"#m", "#t", "#mode", "#names", "#created", "#parted", "#kicked"}) {
        EXPECT_EQ(channel(state, name).name, name);
    }
    // Events that carry data also store it on the channel they create: the topic text and the
    // creation value.
    EXPECT_EQ(channel(state, "#t").topic, "topic");
    EXPECT_EQ(channel(state, "#created").created, "123");
}

TEST(ClientState, LeavingByPartOrKick) {
    struct Case {
        const char* name;
        ClientEvent leave;
        bool channel_kept;
        std::vector<std::string> members;
    };
    // Each case starts with me and bob in #chan, one message there and me alone in #other, then
    // applies one leaving event.
    const Case cases[] = {
        {"own part drops the channel", event::UserParted{"me", "#chan", "bye"}, false, {}},
        {"own kick keeps the channel without members", event::UserKicked{"#chan", "bob", "me", "out"}, true, {}},
        {"another's part removes the member", event::UserParted{"bob", "#chan", std::nullopt}, true, {"me"}},
        {"another's kick removes the member", event::UserKicked{"#chan", "me", "bob", std::nullopt}, true, {"me"}},
        {"a kick of someone unknown changes no member", event::UserKicked{"#chan", "me", "ghost", "x"}, true,
         {"me", "bob"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClientState state = new_client_state();
        apply_event(state, event::Registered{"me", ""}, std::nullopt);
        apply_event(state, event::UserJoined{"me", "#chan"}, std::nullopt);
        apply_event(state, event::UserJoined{"bob", "#chan"}, std::nullopt);
        apply_event(state, event::ChannelMessage{"#chan", "bob", "hi"}, "t");
        apply_event(state, event::UserJoined{"me", "#other"}, std::nullopt);
        apply_event(state, c.leave, std::nullopt);

        // Leaving #chan must never touch #other.
        EXPECT_NE(find_channel(state, "#other"), nullptr);
        if (!c.channel_kept) {
            EXPECT_EQ(find_channel(state, "#chan"), nullptr);
            continue;
        }
        const ChannelState& kept = channel(state, "#chan");
        EXPECT_EQ(nicks(kept), c.members);
        // The two joins, the message and the leaving.
        EXPECT_EQ(kept.messages.size(), 4u);
    }
}

TEST(ClientState, AKickOfTheUserKeepsTheChannelNotJoinedUntilItIsJoinedAgain) {
    ClientState state = state_with_prefix("PREFIX=(ov)@+");
    apply_event(state, event::Registered{"me", ""}, std::nullopt);
    apply_event(state, event::UserJoined{"me", "#chan"}, std::nullopt);
    // The names reply makes both users ops, so the kick has prefixes and a complete names list to
    // clear.
    apply_event(state, event::NamesReply{"#chan", {{"me", "@"}, {"bob", "@"}}}, std::nullopt);
    apply_event(state, event::NamesEnd{"#chan"}, std::nullopt);
    apply_event(state, event::ChannelMessage{"#chan", "bob", "hi"}, "t");
    apply_event(state, event::UserKicked{"#chan", "bob", "me", "flooding"}, "t2");

    const ChannelState& kicked = channel(state, "#chan");
    // After an own kick the channel keeps its history but is marked not joined and not to be
    // rejoined, and its members and names state are dropped.
    EXPECT_FALSE(kicked.joined);
    EXPECT_FALSE(kicked.rejoin);
    EXPECT_TRUE(kicked.users.empty());
    EXPECT_FALSE(kicked.names_complete);
    // The last line is an OwnKick line with the kicker as sender and the reason as text.
    EXPECT_EQ(kicked.messages.back(), new_event_line(LineEvent::OwnKick, "bob", "flooding", "t2"));

    // Lines of others there (a server may still send some) stay lines; the
    // join brings the user back with the history.
    apply_event(state, event::UserJoined{"me", "#chan"}, "t3");
    // The own join marks the channel joined with the user its only member; the history is the
    // first join, "hi", the OwnKick line and this join, four lines, since the names reply added
    // none.
    const ChannelState& back = channel(state, "#chan");
    EXPECT_TRUE(back.joined);
    EXPECT_EQ(nicks(back), (std::vector<std::string>{"me"}));
    ASSERT_EQ(back.messages.size(), 4u);
    EXPECT_EQ(back.messages[1].text, "hi");
    EXPECT_EQ(back.messages.back(), new_event_line(LineEvent::Join, "me", "", "t3"));
}

TEST(ClientState, EventsAreLinesOfTheirOwnInTheOrderTheyHappened) {
    ClientState state = state_with_prefix("PREFIX=(ov)@+");
    apply_event(state, event::Registered{"me", ""}, std::nullopt);
    apply_event(state, event::UserJoined{"me", "#a"}, "1");
    apply_event(state, event::Topic{"#a", "shown on joining"}, "2");
    apply_event(state, event::ChannelModes{"#a", "+nt", {}}, "3");
    // The names reply and, later, the private message add no channel lines; joins, messages and
    // changes told by others do.
    apply_event(state, event::NamesReply{"#a", {{"bob", ""}, {"ann", ""}}}, std::nullopt);
    apply_event(state, event::ChannelMessage{"#a", "bob", "first"}, "4");
    apply_event(state, event::UserJoined{"carol", "#a"}, "5");
    apply_event(state, event::ChannelMessage{"#a", "bob", "second"}, "6");
    apply_event(state, event::Topic{"#a", "new topic", "bob"}, "7");
    apply_event(state, event::Topic{"#a", "", "bob"}, "8");
    // "+o-v" on carol and ann gives one Mode line whose text is the mode string and its arguments
    // joined by spaces.
    apply_event(state, event::ChannelModeChanged{"#a", "bob", "+o-v", {"carol", "ann"}}, "9");
    apply_event(state, event::UserParted{"ann", "#a", "later"}, "10");
    // A kick line has the kicker as sender and the kicked nick as target.
    apply_event(state, event::UserKicked{"#a", "bob", "carol", std::nullopt}, "11");
    apply_event(state, event::PrivateMessage{"bob", "psst", "me"}, "12");
    // The nick change is told under the old nick with the new one as target, and the quit after it
    // under the new nick.
    apply_event(state, event::NickChanged{"bob", "bobby"}, "13");
    apply_event(state, event::UserQuit{"bobby", "bye"}, "14");

    const std::vector<MessageEntry> expected = {
        new_event_line(LineEvent::Join, "me", "", "1"),
        // The topic shown on joining and the modes asked for are no changes.
        new_message_entry("bob", "first", false, false, LineKind::Other, "4"),
        new_event_line(LineEvent::Join, "carol", "", "5"),
        new_message_entry("bob", "second", false, false, LineKind::Other, "6"),
        new_event_line(LineEvent::Topic, "bob", "new topic", "7"),
        new_event_line(LineEvent::Topic, "bob", "", "8"),
        new_event_line(LineEvent::Mode, "bob", "+o-v carol ann", "9"),
        new_event_line(LineEvent::Part, "ann", "later", "10"),
        new_event_line(LineEvent::Kick, "bob", "", "11", "carol"),
        new_event_line(LineEvent::NickChange, "bob", "", "13", "bobby"),
        new_event_line(LineEvent::Quit, "bobby", "bye", "14"),
    };
    const ChannelState& a = channel(state, "#a");
    EXPECT_EQ(std::vector<MessageEntry>(a.messages.begin(), a.messages.end()), expected);
    // Event lines name nobody as a member.
    EXPECT_EQ(nicks(a), (std::vector<std::string>{"me"}));
    // total_lines counts the eleven lines told, not the events applied.
    EXPECT_EQ(a.total_lines, expected.size());

    // The conversation follows the nickname and hears of the quit.
    const PrivateConversation* bobby = find_private(state, "bobby");
    ASSERT_NE(bobby, nullptr);
    EXPECT_EQ(std::vector<MessageEntry>(bobby->messages.begin(), bobby->messages.end()),
              (std::vector<MessageEntry>{new_message_entry("bob", "psst", false, false, LineKind::Other, "12"),
                                         new_event_line(LineEvent::NickChange, "bob", "", "13", "bobby"),
                                         new_event_line(LineEvent::Quit, "bobby", "bye", "14")}));
    // No conversation is made for a quit.
    apply_event(state, event::UserQuit{"zoe", std::nullopt}, "15");
    EXPECT_EQ(find_private(state, "zoe"), nullptr);
}

TEST(ClientState, TheKeyIsTheOneJoinedWithThenAsModesSetIt) {
    ClientState state = state_with_prefix("PREFIX=(ov)@+");
    apply_event(state, event::Registered{"me", ""}, std::nullopt);
    (void)note_join_request(state, JoinRequest{"#Keyed", "first"});
    // The server names the channel as it knows it.
    apply_event(state, event::UserJoined{"me", "#keyed"}, std::nullopt);
    // The request was noted as "#Keyed" and joined as "#keyed"; these match under case folding, so
    // the key carries over and the pending request is removed.
    EXPECT_EQ(channel(state, "#keyed").key, "first");
    EXPECT_TRUE(state.pending_joins.empty());

    // "+ok" takes its two arguments in order: "me" for o, "second" for k, which becomes the key.
    apply_event(state, event::ChannelModeChanged{"#keyed", "op", "+ok", {"me", "second"}}, std::nullopt);
    EXPECT_EQ(channel(state, "#keyed").key, "second");
    apply_event(state, event::ChannelModeChanged{"#keyed", "op", "-k", {"second"}}, std::nullopt);
    EXPECT_EQ(channel(state, "#keyed").key, std::nullopt);
    // ChannelModes reports the full mode set, and its k argument sets the key as well.
    apply_event(state, event::ChannelModes{"#keyed", "+ntk", {"third"}}, std::nullopt);
    EXPECT_EQ(channel(state, "#keyed").key, "third");

    // A refused join is no longer asked for.
    (void)note_join_request(state, JoinRequest{"#full"});
    // A refusal, here numeric 471, removes the pending request just as a successful join does.
    apply_event(state, event::JoinFailed{"#full", 471, "Cannot join channel (+l)"}, std::nullopt);
    EXPECT_TRUE(state.pending_joins.empty());
}

TEST(ClientState, ALostLinkKeepsEveryBufferAndWhatToJoinAgain) {
    ClientState state = new_client_state();
    apply_event(state, event::Registered{"me", ""}, std::nullopt);
    (void)note_join_request(state, JoinRequest{"#keyed", "sesame"});
    // All three channels are joined, then the user is kicked from #kicked; #asked is only
    // requested.
    for (const char* name : {"#keyed", "#plain", "#kicked"}) {
        apply_event(state, event::UserJoined{"me", name}, std::nullopt);
        apply_event(state, event::UserJoined{"bob", name}, std::nullopt);
    }
    apply_event(state, event::UserKicked{"#kicked", "bob", "me", std::nullopt}, std::nullopt);
    apply_event(state, event::PrivateMessage{"bob", "hi", "me"}, "t");
    (void)note_join_request(state, JoinRequest{"#asked"});

    // A loss clears the own nick until the next welcome and flags the state as lost.
    mark_connection_lost(state, "server closed connection");
    EXPECT_FALSE(state.nick);
    EXPECT_TRUE(state.link_lost);
    for (const char* name : {"#keyed", "#plain"}) {
        SCOPED_TRACE(name);
        const ChannelState& c = channel(state, name);
        EXPECT_FALSE(c.joined);
        EXPECT_TRUE(c.rejoin);
        EXPECT_TRUE(c.users.empty());
    }
    // A channel the user was kicked from is kept, but not marked for rejoin.
    EXPECT_FALSE(channel(state, "#kicked").rejoin);
    // The expected line takes the timestamp of the stored one, since the test cannot know the
    // stamp the loss was given.
    const MessageEntry lost = new_event_line(LineEvent::ConnectionLost, "", "server closed connection",
                                             find_private(state, "bob")->messages.back().timestamp);
    EXPECT_EQ(find_private(state, "bob")->messages.back(), lost);
    for (const char* name : {"#keyed", "#plain", "#kicked"}) {
        EXPECT_EQ(channel(state, name).messages.back().event, LineEvent::ConnectionLost) << name;
    }
    // Here the rejoin list holds the joined channels, #keyed with its key, then the request still
    // pending; #kicked is left out.
    EXPECT_EQ(channels_to_rejoin(state),
              (std::vector<JoinRequest>{{"#keyed", "sesame"}, {"#plain"}, {"#asked"}}));

    // A second loss before any welcome (an attempt that failed) tells nothing more.
    const std::size_t lines = channel(state, "#plain").messages.size();
    mark_connection_lost(state, "again");
    EXPECT_EQ(channel(state, "#plain").messages.size(), lines);

    // Coming back clears the flag and tells each buffer once; the second call adds nothing,
    // leaving one line more than before.
    mark_connection_back(state);
    EXPECT_FALSE(state.link_lost);
    EXPECT_EQ(channel(state, "#plain").messages.back().event, LineEvent::ConnectionBack);
    // Conversations are told of the return just as channels are.
    EXPECT_EQ(find_private(state, "bob")->messages.back().event, LineEvent::ConnectionBack);
    mark_connection_back(state);
    EXPECT_EQ(channel(state, "#plain").messages.size(), lines + 1);
}

TEST(ClientState, ForgettingAChannelDropsOnlyOneTheUserIsNotIn) {
    ClientState state = new_client_state();
    apply_event(state, event::Registered{"me", ""}, std::nullopt);
    apply_event(state, event::UserJoined{"me", "#in"}, std::nullopt);
    apply_event(state, event::UserJoined{"me", "#out"}, std::nullopt);
    apply_event(state, event::UserKicked{"#out", "op", "me", std::nullopt}, std::nullopt);
    (void)note_join_request(state, JoinRequest{"#out"});

    // Only a channel held but not joined can be forgotten: #in is joined and #never does not
    // exist.
    EXPECT_FALSE(forget_channel(state, "#in"));
    EXPECT_TRUE(forget_channel(state, "#out"));
    EXPECT_FALSE(forget_channel(state, "#never"));
    EXPECT_NE(find_channel(state, "#in"), nullptr);
    EXPECT_EQ(find_channel(state, "#out"), nullptr);
    // Forgetting #out also drops its pending join request.
    EXPECT_TRUE(state.pending_joins.empty());
}

TEST(ClientState, TopicIsSetByEitherSourceAndClearedByAnEmptyOne) {
    ClientState state = new_client_state();
    apply_event(state, event::Topic{"#chan", "first"}, std::nullopt);
    EXPECT_EQ(channel(state, "#chan").topic, "first");
    apply_event(state, event::Topic{"#chan", "second", "bob"}, std::nullopt);
    EXPECT_EQ(channel(state, "#chan").topic, "second");
    // An empty topic leaves no topic at all rather than an empty string.
    apply_event(state, event::Topic{"#chan", ""}, std::nullopt);
    EXPECT_EQ(channel(state, "#chan").topic, std::nullopt);
}

TEST(ClientState, OwnJoinForgetsTheTopicTheServerTellsAgain) {
    ClientState state = new_client_state();
    apply_event(state, event::Registered{"me", ""}, std::nullopt);
    apply_event(state, event::UserJoined{"me", "#chan"}, std::nullopt);
    apply_event(state, event::Topic{"#chan", "old news"}, std::nullopt);
    mark_connection_lost(state, "server closed connection");
    // Shown while away; once back in, only what the server says now holds.
    EXPECT_EQ(channel(state, "#chan").topic, "old news");
    // The second welcome and own join stand for the reconnect; the join clears the stale topic
    // until the server sends it again.
    apply_event(state, event::Registered{"me", ""}, std::nullopt);
    apply_event(state, event::UserJoined{"me", "#chan"}, std::nullopt);
    EXPECT_EQ(channel(state, "#chan").topic, std::nullopt);
    apply_event(state, event::Topic{"#chan", "fresh"}, std::nullopt);
    EXPECT_EQ(channel(state, "#chan").topic, "fresh");
    // Someone else joining changes nothing.
    apply_event(state, event::UserJoined{"bob", "#chan"}, std::nullopt);
    EXPECT_EQ(channel(state, "#chan").topic, "fresh");
}

// A bouncer plays back what it holds each time the client connects.
TEST(ClientState, ALinePlayedBackAgainIsStoredOnce) {
    // One incoming line: sender, text, an optional time tag and an optional msgid.
    struct Line {
        std::string sender, text;
        std::optional<std::string> time, msgid;
    };
    struct Case {
        const char* name;
        Line first, again;
        bool stored_twice;
    };
    const std::string t1 = "2026-12-17T10:00:00.000Z";
    const std::string t2 = "2026-12-17T10:00:01.000Z";
    // Each case feeds two lines to a channel and to private conversations and says whether the
    // second must be stored as a line of its own.
    const Case cases[] = {
        {"same msgid", {"bob", "hi", t1, "m1"}, {"bob", "hi", t1, "m1"}, false},
        {"same msgid, the time told otherwise", {"bob", "hi", t1, "m1"}, {"bob", "hi", t2, "m1"}, false},
        {"same msgid without a time tag", {"bob", "hi", std::nullopt, "m1"}, {"bob", "hi", std::nullopt, "m1"}, false},
        {"no msgid, same time, sender and text", {"bob", "hi", t1, {}}, {"bob", "hi", t1, {}}, false},
        {"other msgids", {"bob", "hi", t1, "m1"}, {"bob", "hi", t1, "m2"}, true},
        {"same time, other text", {"bob", "hi", t1, {}}, {"bob", "hi!", t1, {}}, true},
        {"same time, other sender", {"bob", "hi", t1, {}}, {"ann", "hi", t1, {}}, true},
        {"later time", {"bob", "hi", t1, {}}, {"bob", "hi", t2, {}}, true},
        // Stamped on arrival: two alike are two lines.
        {"no tags at all", {"bob", "hi", std::nullopt, {}}, {"bob", "hi", std::nullopt, {}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClientState state = new_client_state();
        apply_event(state, event::Registered{"me", ""}, std::nullopt);
        const auto receive = [&](const Line& line) {
            apply_event(state, event::ChannelMessage{"#chan", line.sender, line.text}, line.time, line.msgid);
            apply_event(state, event::PrivateMessage{line.sender, line.text, "me"}, line.time, line.msgid);
        };
        receive(c.first);
        // The link drops and comes back between the two, as with a bouncer.
        mark_connection_lost(state, "server closed connection");
        mark_connection_back(state);
        receive(c.again);
        // Only LineKind::Other lines are counted, so the ConnectionLost and ConnectionBack lines
        // in each history are left out.
        const std::size_t messages = c.stored_twice ? 2 : 1;
        const auto received = [](const MessageHistory& lines) {
            return static_cast<std::size_t>(std::count_if(
                lines.begin(), lines.end(), [](const MessageEntry& line) { return line.kind == LineKind::Other; }));
        };
        EXPECT_EQ(received(channel(state, "#chan").messages), messages);
        std::size_t in_private = 0;
        // Summed over every conversation, because in the other-sender case the second line goes to
        // ann's.
        for (const auto& [key, chat] : state.private_chats) in_private += received(chat->messages);
        EXPECT_EQ(in_private, messages);
        // Not counted as new either.
        EXPECT_EQ(channel(state, "#chan").total_lines, messages + 2);
        // The line kept is the first one received; with no msgid it stores an empty one.
        EXPECT_EQ(channel(state, "#chan").messages.front().msgid, c.first.msgid.value_or(""));
    }
}

TEST(ClientState, APlaybackInTimeOrderFindsEveryLineItHeldAndKeepsTheNewOnes) {
    ClientState state = new_client_state();
    apply_event(state, event::Registered{"me", ""}, std::nullopt);
    // Builds a time tag for minute n, zero-padded so the tags also sort as text: n = 5 gives
    // minute "05".
    const auto stamp = [](int n) {
        return "2026-12-17T10:" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ":00.000Z";
    };
    const auto play = [&](int upto) {
        for (int n = 0; n <= upto; ++n) {
            apply_event(state, event::ChannelMessage{"#chan", n % 2 ? "bob" : "ann", "line " + std::to_string(n)},
                        stamp(n), std::nullopt);
        }
    };
    play(30);
    for (int round = 0; round < 2; ++round) {
        mark_connection_lost(state, "server closed connection");
        // Lines of the window's own, stamped on arrival, lie between.
        push_channel_message(state, "#chan", "me", "said while away", false, false, LineKind::Own, std::nullopt);
        mark_connection_back(state);
        play(40 + round);
    }
    std::vector<std::string> texts;
    for (const MessageEntry& line : channel(state, "#chan").messages) {
        if (line.kind == LineKind::Other) texts.push_back(line.text);
    }
    ASSERT_EQ(texts.size(), 42u);
    for (int n = 0; n <= 41; ++n) EXPECT_EQ(texts[static_cast<std::size_t>(n)], "line " + std::to_string(n));
}

TEST(ClientState, QuitLeavesEveryChannelButKeepsTheConversation) {
    ClientState state = new_client_state();
    for (std::string_view name : {"#a", "#b"}) {
        apply_event(state, event::UserJoined{"bob", std::string(name)}, std::nullopt);
        apply_event(state, event::UserJoined{"ann", std::string(name)}, std::nullopt);
    }
    apply_event(state, event::PrivateMessage{"bob", "hi", "me"}, "t");
    // The same person joins #c as "Bob"; lookups treat both spellings as one nickname.
    apply_event(state, event::UserJoined{"Bob", "#c"}, std::nullopt);
    // A nickname is one in any case, and the channels come in name order.
    EXPECT_EQ(channels_with_member(state, "BOB"), (std::vector<std::string>{"#a", "#b", "#c"}));
    EXPECT_TRUE(channels_with_member(state, "zoe").empty());
    // A quit removes bob from every channel but keeps his conversation.
    apply_event(state, event::UserQuit{"bob", "bye"}, std::nullopt);
    EXPECT_TRUE(channels_with_member(state, "bob").empty());

    EXPECT_EQ(nicks(channel(state, "#a")), (std::vector<std::string>{"ann"}));
    EXPECT_EQ(nicks(channel(state, "#b")), (std::vector<std::string>{"ann"}));
    EXPECT_TRUE(nicks(channel(state, "#c")).empty());
    EXPECT_NE(find_private(state, "bob"), nullptr);
}

TEST(ClientState, QuitAndNickChangeReachEveryChannelOfTheNicknameInAnyCase) {
    ClientState state = new_client_state();
    // rfc1459 folding also maps "[" to "{" and "]" to "}", so "Bob[1]" and "bob{1}" are one
    // nickname.
    apply_event(state, event::ISupport{{"PREFIX=(ov)@+", "CASEMAPPING=rfc1459"}}, std::nullopt);
    std::vector<std::string> with_bob;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "#c" + std::to_string(100 + i);
        std::vector<ChannelUser> members = {{"carol", ""}};
        // Every third of the 60 channels, 20 in all, holds Bob[1] as op between carol and dave.
        if (i % 3 == 0) {
            members.push_back({"Bob[1]", "@"});
            with_bob.push_back(name);
        }
        members.push_back({"dave", ""});
        apply_event(state, event::NamesReply{name, members}, std::nullopt);
    }
    EXPECT_EQ(channels_with_member(state, "bob{1}"), with_bob);

    // The rename must reach all 20 channels, keep the member's place between carol and dave and
    // keep its "@".
    apply_event(state, event::NickChanged{"BOB[1]", "Robert"}, std::nullopt);
    EXPECT_TRUE(channels_with_member(state, "Bob[1]").empty());
    EXPECT_EQ(channels_with_member(state, "robert"), with_bob);
    for (const std::string& name : with_bob) {
        EXPECT_EQ(nicks(channel(state, name)), (std::vector<std::string>{"carol", "Robert", "dave"}));
        EXPECT_EQ(prefixes_of(channel(state, name), "ROBERT"), "@");
    }

    // After the quit carol is still in all 60 channels, so only the quitting nickname was removed.
    apply_event(state, event::UserQuit{"ROBERT", "bye"}, std::nullopt);
    EXPECT_TRUE(channels_with_member(state, "robert").empty());
    EXPECT_EQ(channels_with_member(state, "carol").size(), 60u);
    EXPECT_EQ(nicks(channel(state, with_bob.front())), (std::vector<std::string>{"carol", "dave"}));
}

// Whatever way a nickname joins or leaves a channel, the index of channels by
// nickname says what the member lists say.
TEST(ClientState, ChannelsOfANicknameAlwaysMatchTheMemberLists) {
    // Some names are one nickname under a casemapping: "Bob" and "bob" under both, while "x[1]"
    // and "X{1}", and also "x~" and "x^", are one only under rfc1459.
    const std::vector<std::string> names = {"me", "ann", "Bob", "bob", "carl", "x[1]", "X{1}", "x~", "x^"};
    const std::vector<std::string> channels = {"#a", "#b", "#c", "#d"};
    // A fixed seed makes the 3000 steps the same on every run, so the step a failure reports can
    // be replayed.
    std::mt19937 random(7);
    const auto any = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };

    ClientState state = new_client_state();
    apply_event(state, event::Registered{"me", ""}, std::nullopt);
    apply_event(state, event::ISupport{{"PREFIX=(ov)@+"}}, std::nullopt);
    for (int step = 0; step < 3000; ++step) {
        const std::string nick = any(names);
        const std::string other = any(names);
        const std::string where = any(channels);
        // Thirteen choices: joins are twice as likely as any other, and the last switches
        // casemapping, changing which names count as one.
        switch (random() % 13) {
            case 0:
            case 1:
                apply_event(state, event::UserJoined{nick, where}, std::nullopt);
                break;
            case 2:
                apply_event(state, event::UserParted{nick, where, std::nullopt}, std::nullopt);
                break;
            case 3:
                apply_event(state, event::UserKicked{where, other, nick, std::nullopt}, std::nullopt);
                break;
            case 4:
                apply_event(state, event::UserQuit{nick, std::nullopt}, std::nullopt);
                break;
            case 5:
                apply_event(state, event::NickChanged{nick, other}, std::nullopt);
                break;
            case 6:
                apply_event(state, event::NamesReply{where, {{nick, "@"}, {other, ""}}}, std::nullopt);
                break;
            case 7:
                apply_event(state, event::ChannelModeChanged{where, "op", random() % 2 ? "+o" : "-o", {nick}},
                            std::nullopt);
                break;
            case 8:
                apply_event(state, event::ChannelMessage{where, nick, "hi"}, "t");
                break;
            case 9:
                push_channel_message(state, where, nick, "echo", false, false, LineKind::Own, std::nullopt);
                break;
            case 10:
                // The link drops and the user is welcomed again.
                mark_connection_lost(state, "gone");
                apply_event(state, event::Registered{"me", ""}, std::nullopt);
                break;
            case 11:
                forget_channel(state, where);
                break;
            default:
                apply_event(state, event::ISupport{{random() % 2 ? "CASEMAPPING=ascii" : "CASEMAPPING=rfc1459"}},
                            std::nullopt);
                break;
        }
        // After each step, the channels indexed for each name must equal those whose member list
        // holds it, in the order of the channel map.
        for (const std::string& name : names) {
            std::vector<std::string> holding;
            for (const auto& [channel_name, c] : state.channels) {
                if (c->has_user(name)) holding.push_back(channel_name);
            }
            ASSERT_EQ(channels_with_member(state, name), holding) << "step " << step << ", " << name;
        }
    }
}

TEST(ClientState, NickChangeFollowsOwnNickMembersAndMovesTheConversation) {
    ClientState state = new_client_state();
    apply_event(state, event::Registered{"me", ""}, std::nullopt);
    apply_event(state, event::NamesReply{"#a", {{"bob", "@"}, {"me", ""}}}, std::nullopt);
    apply_event(state, event::PrivateMessage{"bob", "old line", "me"}, "1");
    // bobby already has a conversation; the rename moves bob's onto it, and bobby's own line is
    // not kept.
    apply_event(state, event::PrivateMessage{"bobby", "replaced", "me"}, "2");

    apply_event(state, event::NickChanged{"bob", "bobby"}, std::nullopt);
    // Renaming the own nick also changes state.nick and its member entry.
    apply_event(state, event::NickChanged{"me", "me_"}, std::nullopt);

    EXPECT_EQ(state.nick, "me_");
    EXPECT_EQ(nicks(channel(state, "#a")), (std::vector<std::string>{"bobby", "me_"}));
    EXPECT_EQ(prefixes_of(channel(state, "#a"), "bobby"), "@");
    EXPECT_EQ(find_private(state, "bob"), nullptr);
    const PrivateConversation* moved = find_private(state, "bobby");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->nick, "bobby");
    ASSERT_EQ(moved->messages.size(), 2u);
    EXPECT_EQ(moved->messages[0].text, "old line");
    // The moved conversation gains a NickChange line after the old one.
    EXPECT_EQ(moved->messages[1].event, LineEvent::NickChange);
}

TEST(ClientState, NickChangeOntoAHeldNicknameLeavesOneMemberWithTheRenamedOnesPrefixes) {
    ClientState state = new_client_state();
    apply_event(state, event::Registered{"me", ""}, std::nullopt);
    apply_event(state, event::NamesReply{"#a", {{"ann", ""}, {"taken", "+"}, {"me", "@"}, {"zed", ""}}}, std::nullopt);
    // The own nick takes "taken", already a member with "+"; one entry remains, carrying the
    // renamed one's "@".
    apply_event(state, event::NickChanged{"me", "taken"}, std::nullopt);

    const ChannelState& a = channel(state, "#a");
    EXPECT_EQ(nicks(a), (std::vector<std::string>{"ann", "taken", "zed"}));
    EXPECT_EQ(prefixes_of(a, "taken"), "@");
    EXPECT_EQ(state.nick, "taken");
}

TEST(ClientState, EmptyNicknamesNeverBecomeMembers) {
    ClientState state = state_with_prefix("PREFIX=(ov)@+");
    // An empty nickname is dropped from a names reply, and +o with an empty argument adds no
    // member.
    apply_event(state, event::NamesReply{"#a", {{"", "@@"}, {"bob", "+"}}}, std::nullopt);
    apply_event(state, event::ChannelModeChanged{"#a", "op", "+o", {""}}, std::nullopt);
    EXPECT_EQ(nicks(channel(state, "#a")), (std::vector<std::string>{"bob"}));
}

TEST(ClientState, NickChangeOfSomeoneElseLeavesOwnNick) {
    ClientState state = new_client_state();
    // Before any welcome there is no own nick, so no rename can set one.
    apply_event(state, event::NickChanged{"a", "b"}, std::nullopt);
    EXPECT_FALSE(state.nick);
    apply_event(state, event::Registered{"me", ""}, std::nullopt);
    apply_event(state, event::NickChanged{"a", "b"}, std::nullopt);
    EXPECT_EQ(state.nick, "me");
}

TEST(ClientState, NamesReplyReplacesPrefixesAndKeepsUnmentionedMembers) {
    ClientState state = new_client_state();
    apply_event(state, event::UserJoined{"early", "#c"}, std::nullopt);
    // The second reply replaces the prefixes of members it names, "@" by "@@" for op, appends new
    // names after the others and leaves early and v alone.
    apply_event(state, event::NamesReply{"#c", {{"op", "@"}, {"v", "+"}}}, std::nullopt);
    apply_event(state, event::NamesReply{"#c", {{"op", "@@"}, {"new", "~&"}}}, std::nullopt);
    apply_event(state, event::NamesEnd{"#c"}, std::nullopt);

    const ChannelState& c = channel(state, "#c");
    EXPECT_EQ(nicks(c), (std::vector<std::string>{"early", "op", "v", "new"}));
    EXPECT_EQ(prefixes_of(c, "op"), "@@");
    EXPECT_EQ(prefixes_of(c, "new"), "~&");
    // NamesEnd marks the member list complete.
    EXPECT_TRUE(c.names_complete);
}

// One mode case: the ISupport token applied first, a mode string and its arguments, then the
// channel modes and members, in list order, expected after.
struct ModeCase {
    std::string_view name;
    std::string prefix;
    std::string modes;
    std::vector<std::string> args;
    std::string channel_modes;
    std::vector<std::pair<std::string, std::string>> members;  // nick, prefixes
};

// First case worked through: +o takes alice, giving "@", +v takes bob, giving "+", and -v takes
// bob again, leaving "". Letters without an argument, such as n, t, or l when removed, consume
// none.
const ModeCase mode_cases[] = {
    {"op then voice taken away", "PREFIX=(ov)@+", "+ov-v", {"alice", "bob", "bob"}, "",
     {{"alice", "@"}, {"bob", ""}}},
    {"list and key modes take arguments, limit removal does not", "PREFIX=(ov)@+", "+k-l+b", {"alpha", "beta"}, "kb",
     {}},
    {"second op finds no argument", "PREFIX=(ov)@+", "+oo", {"alice"}, "", {{"alice", "@"}}},
    {"before PREFIX o and v are channel letters", "NICKLEN=30", "+ov", {"alice", "bob"}, "ov", {}},
    {"mode string without a sign adds", "PREFIX=(ov)@+", "nt", {}, "nt", {}},
    {"set limit takes an argument", "PREFIX=(ov)@+", "+lo", {"10", "alice"}, "l", {{"alice", "@"}}},
    {"letter without symbol is a channel mode", "PREFIX=(ovh)@+", "+h", {"alice"}, "h", {}},
    {"non-ASCII symbol pairs by character", "PREFIX=(yo)é@", "+yo", {"alice", "alice"}, "", {{"alice", "é@"}}},
};

TEST(ApplyChannelModes, WalksLettersWithPrefixAndArguments) {
    for (const auto& c : mode_cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh state, so the PREFIX token of one cannot affect the next.
        ClientState state = state_with_prefix(c.prefix);
        apply_event(state, event::ChannelModeChanged{"#c", "op", c.modes, c.args}, std::nullopt);
        const ChannelState& ch = channel(state, "#c");
        EXPECT_EQ(ch.modes, c.channel_modes);
        std::vector<std::pair<std::string, std::string>> members;
        for (const ChannelUser& u : ch.users) members.emplace_back(u.nick, u.prefixes);
        EXPECT_EQ(members, c.members);
    }
}

TEST(ApplyChannelModes, RemovingClearsLettersAndSymbolsSetEarlier) {
    ClientState state = state_with_prefix("PREFIX=(ov)@+");
    apply_event(state, event::ChannelModes{"#c", "+ntl", {"5"}}, std::nullopt);
    apply_event(state, event::NamesReply{"#c", {{"bob", "@+@"}}}, std::nullopt);
    // -l takes no argument, so -o takes bob and -v takes ghost. l leaves the modes, o removes each
    // "@" from "@+@", and ghost is not added.
    apply_event(state, event::ChannelModeChanged{"#c", "op", "-l-o+n-v", {"bob", "ghost"}}, std::nullopt);

    const ChannelState& ch = channel(state, "#c");
    EXPECT_EQ(ch.modes, "nt");
    EXPECT_EQ(prefixes_of(ch, "bob"), "+");
    EXPECT_EQ(ch.users.find("ghost"), nullptr);
}

TEST(ClientState, ChannelListReplacesInPlaceAndRestartsEmpty) {
    ClientState state = new_client_state();
    apply_event(state, event::ChannelListStart{}, std::nullopt);
    apply_event(state, event::ChannelListEntry{"#b", "first", 1}, std::nullopt);
    apply_event(state, event::ChannelListEntry{"#a", "a", 2}, std::nullopt);
    // The second entry for #b replaces the first in place at index 0 rather than moving to the
    // end.
    apply_event(state, event::ChannelListEntry{"#b", "second", 3}, std::nullopt);
    apply_event(state, event::ChannelListEnd{}, std::nullopt);

    ASSERT_EQ(state.channel_list.size(), 2u);
    EXPECT_EQ(state.channel_list[0], (ChannelListEntry{"#b", "second", 3}));
    EXPECT_EQ(state.channel_list[1], (ChannelListEntry{"#a", "a", 2}));
    EXPECT_TRUE(state.channel_list_complete);

    // A new listing empties the list and clears the complete flag.
    apply_event(state, event::ChannelListStart{}, std::nullopt);
    EXPECT_TRUE(state.channel_list.empty());
    EXPECT_FALSE(state.channel_list_complete);
}

TEST(ClientState, WhoisRepliesFillOneEntryAndASecondWhoisOverwritesOnlyWhatItCarries) {
    ClientState state = new_client_state();
    apply_event(state, event::WhoisUser{"bob", "u", "h", "Bob"}, std::nullopt);
    apply_event(state, event::WhoisServer{"bob", "srv", "info"}, std::nullopt);
    apply_event(state, event::WhoisOperator{"bob", "op"}, std::nullopt);
    apply_event(state, event::WhoisIdle{"bob", 42, 1000}, std::nullopt);
    // Channel names are stored as sent, with their "@" kept.
    apply_event(state, event::WhoisChannels{"bob", {"@#a", "#b"}}, std::nullopt);
    apply_event(state, event::WhoisAccount{"bob", "acct"}, std::nullopt);
    apply_event(state, event::WhoisSecure{"bob", "tls"}, std::nullopt);
    apply_event(state, event::WhoisEnd{"bob"}, std::nullopt);

    WhoisInfo expected("bob");
    expected.username = "u";
    expected.host = "h";
    expected.realname = "Bob";
    expected.server = "srv";
    expected.server_info = "info";
    expected.account = "acct";
    expected.channels = {"@#a", "#b"};
    expected.idle_seconds = 42;
    expected.signon = 1000;
    expected.is_operator = true;
    expected.secure = true;
    expected.complete = true;
    EXPECT_EQ(*find_whois(state, "bob"), expected);

    apply_event(state, event::WhoisUser{"bob", "u2", "h2", "Bob2"}, std::nullopt);
    // A later whois overwrites only what its replies carry: the user reply updates username, host
    // and realname, and an idle reply without seconds clears idle_seconds. Server, account,
    // channels and the flags stay.
    apply_event(state, event::WhoisIdle{"bob", std::nullopt, 2000}, std::nullopt);
    expected.username = "u2";
    expected.host = "h2";
    expected.realname = "Bob2";
    expected.idle_seconds.reset();
    expected.signon = 2000;
    EXPECT_EQ(*find_whois(state, "bob"), expected);
}

TEST(ClientState, EventsWithoutStateLeaveItUnchanged) {
    const std::vector<ClientEvent> events = {
        event::NicknameInUse{"me"}, event::ServerError{401, std::nullopt, "x", "m"}, event::JoinFailed{"#c", 473, "m"},
        event::UnknownCommand{"X", "m"}, event::ConnectionFailed{"m"}, event::Disconnected{"m"},
        event::Reconnecting{1, 2}, event::CtcpRequest{"bob", "#c", "VERSION", std::nullopt},
        event::CtcpReply{"bob", "me", "VERSION", "x"}, event::CapNegotiationEnded{"demasiadas capacidades ofrecidas"},
        event::UserModeChanged{"me", "me", "+i"}, event::WhoReply{{"#c", "u", "h", "s", "n", "H", "r"}},
        event::WhoEnd{"#c"}, event::Ping{"x"}, event::Raw{"KICK #c bob"}, event::LineSent{"JOIN #c"},
        event::LineReceived{"PING x"},
    };
    ClientState state = new_client_state();
    // None of these events is kept in the state, so each collection stays empty and no nick is
    // set.
    for (const auto& e : events) apply_event(state, e, "t");
    EXPECT_TRUE(state.channels.empty());
    EXPECT_TRUE(state.private_chats.empty());
    EXPECT_TRUE(state.whois.empty());
    EXPECT_FALSE(state.nick);
}

TEST(ClientState, LocalEchoIsFiledAsOwnLines) {
    ClientState state = new_client_state();
    // A locally echoed channel line, like a received one, makes its sender a member.
    push_channel_message(state, "#c", "me", "hello", false, false, LineKind::Own, std::nullopt);
    // The fifth argument marks this private line as an action.
    push_private_message(state, "bob", "me", "hi bob", false, true, LineKind::Own, std::nullopt);

    EXPECT_EQ(channel(state, "#c").messages[0].kind, LineKind::Own);
    EXPECT_EQ(channels_with_member(state, "me"), (std::vector<std::string>{"#c"}));
    const PrivateConversation* bob = find_private(state, "bob");
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->messages[0].sender, "me");
    EXPECT_TRUE(bob->messages[0].action);
}

// Builds a plain line from sender "a" with the given text, for filling histories.
MessageEntry line(std::string text) {
    return new_message_entry("a", std::move(text), false, false, LineKind::Other, "t");
}

TEST(MessageHistory, CopiesNeverChangeWhenTheOriginalGrowsOrEitherIsPushedTo) {
    MessageHistory original;
    // 70 lines are pushed before the copy, so copy and original start out sharing them.
    for (int i = 0; i < 70; ++i) original.push(line(std::to_string(i)));
    MessageHistory copy = original;

    // The original grows past its cap of 1000 while the copy stays at 70, ending with "69".
    for (int i = 70; i < 1100; ++i) original.push(line(std::to_string(i)));
    ASSERT_EQ(copy.size(), 70u);
    EXPECT_EQ(copy.back().text, "69");

    // Both ends push after the shared point: each keeps its own lines.
    copy.push(line("copy"));
    MessageHistory second = original;
    second.push(line("second"));
    // The original held "100" to "1099"; pushing "original" drops "100", so its front is "101",
    // and index 998 is "1099" both in it and in second.
    original.push(line("original"));
    EXPECT_EQ(copy.size(), 71u);
    EXPECT_EQ(copy[69].text, "69");
    EXPECT_EQ(copy.back().text, "copy");
    EXPECT_EQ(second.back().text, "second");
    EXPECT_EQ(original.back().text, "original");
    EXPECT_EQ(original.size(), 1000u);
    EXPECT_EQ(original.front().text, "101");
    EXPECT_EQ(second[998], original[998]);

    MessageHistory moved = std::move(copy);
    EXPECT_EQ(moved.size(), 71u);
    EXPECT_TRUE(copy.empty());  // a moved-from history is empty and usable
    copy.push(line("reused"));
    EXPECT_EQ(copy.size(), 1u);
}

}  // namespace
}  // namespace velorin::client
