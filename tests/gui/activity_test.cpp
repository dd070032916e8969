#include "bin/gui/activity.hpp"
#include "bin/gui/buffer_list.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace velorin::gui {
namespace {

using client::LineKind;
using client::MessageEntry;
using client::MessageHistory;

MessageEntry line(std::string text, LineKind kind = LineKind::Other) {
    MessageEntry entry;
    entry.sender = kind == LineKind::Other ? "ana" : "me";
    entry.text = std::move(text);
    entry.timestamp = "1700000000";
    entry.kind = kind;
    return entry;
}

// A buffer as the snapshots show it: the kept lines and the running count.
struct Buffer {
    MessageHistory lines;
    std::uint64_t total = 0;

    void add(MessageEntry entry) {
        lines.push(std::move(entry));
        ++total;
    }
    void add(std::size_t count, const MessageEntry& entry) {
        for (std::size_t i = 0; i < count; ++i) {
            add(entry);
        }
    }
};

const BufferKey chan = BufferKey::channel("#chan");
const BufferKey elsewhere = BufferKey::channel("#other");
const BufferKey bob = BufferKey::private_chat("bob");

// Counting goes through a snapshot that shows the one buffer as it stands.
void track(BufferList& list, const BufferKey& key, const Buffer& buffer, const std::optional<BufferKey>& active,
           std::string_view nick = "Bob") {
    client::StateSnapshot snapshot;
    if (key.kind == BufferKind::Channel) {
        client::ChannelState channel(key.name);
        channel.messages = buffer.lines;
        channel.total_lines = buffer.total;
        snapshot.channels.push_back(std::move(channel));
    } else {
        client::PrivateConversation chat(key.name);
        chat.messages = buffer.lines;
        chat.total_lines = buffer.total;
        snapshot.private_chats.push_back(std::move(chat));
    }
    list.reconcile(snapshot, active, nick);
}

TEST(TrackActivity, ChannelHistoryPresentWhenFirstSeenIsNotNew) {
    BufferList list;
    Buffer buffer;
    buffer.add(50, line("old, with bob"));
    track(list, chan, buffer, elsewhere);
    EXPECT_EQ(list.activity_of(chan), Activity{});

    buffer.add(line("hi bob"));
    track(list, chan, buffer, elsewhere);
    EXPECT_EQ(list.activity_of(chan), (Activity{1, 1}));

    // Nothing new: nothing counted twice.
    track(list, chan, buffer, elsewhere);
    EXPECT_EQ(list.activity_of(chan), (Activity{1, 1}));
}

TEST(TrackActivity, NewConversationCountsAllItsLinesButNeverMentions) {
    BufferList list;
    Buffer buffer;
    buffer.add(2, line("bob: are you there?"));
    track(list, bob, buffer, elsewhere);
    EXPECT_EQ(list.activity_of(bob), (Activity{2, 0}));

    // A conversation that shows up while it is the active buffer starts seen.
    BufferList shown;
    track(shown, bob, buffer, bob);
    EXPECT_EQ(shown.activity_of(bob), Activity{});
    buffer.add(line("and now?"));
    track(shown, bob, buffer, elsewhere);
    EXPECT_EQ(shown.activity_of(bob), (Activity{1, 0}));
}

TEST(TrackActivity, ActiveBufferAdvancesWithoutCounting) {
    BufferList list;
    Buffer buffer;
    buffer.add(line("first"));
    track(list, chan, buffer, chan);
    buffer.add(2, line("bob, look"));
    track(list, chan, buffer, chan);
    EXPECT_EQ(list.activity_of(chan), Activity{});

    // Once another buffer is active, only later lines count.
    buffer.add(line("later"));
    track(list, chan, buffer, elsewhere);
    EXPECT_EQ(list.activity_of(chan), (Activity{1, 0}));
}

TEST(TrackActivity, OnlyLinesFromOthersCount) {
    BufferList list;
    Buffer buffer;
    track(list, chan, buffer, elsewhere);
    buffer.add(line("bob: my own echo", LineKind::Own));
    buffer.add(client::new_event_line(client::LineEvent::Topic, "ana", "bob: a topic, no words to bob", "0"));
    // The server's echo of the user's own line (echo-message) is the user's
    // too, under any spelling of the nickname.
    MessageEntry echoed = line("bob: said by Bob himself");
    echoed.sender = "Bob";
    buffer.add(echoed);
    echoed.sender = "BOB";
    buffer.add(echoed);
    buffer.add(line("bob: from ana"));
    track(list, chan, buffer, elsewhere);
    EXPECT_EQ(list.activity_of(chan), (Activity{1, 1}));

    BufferList quiet;
    Buffer own;
    track(quiet, chan, own, elsewhere);
    own.add(line("mine", LineKind::Own));
    track(quiet, chan, own, elsewhere);
    EXPECT_EQ(quiet.activity_of(chan), Activity{});
}

TEST(TrackActivity, CountBelowTheStoredOneStartsAgainFromTheFirstLine) {
    BufferList list;
    Buffer before;
    before.add(40, line("before the link dropped"));
    track(list, chan, before, elsewhere);
    Buffer rebuilt;
    rebuilt.add(3, line("after reconnecting"));
    track(list, chan, rebuilt, elsewhere);
    EXPECT_EQ(list.activity_of(chan), (Activity{3, 0}));
}

TEST(TrackActivity, KeepsCountingOnceTheHistoryIsFull) {
    BufferList list;
    Buffer buffer;
    buffer.add(MessageHistory::limit, line("filler"));
    track(list, chan, buffer, elsewhere);
    ASSERT_EQ(buffer.lines.size(), MessageHistory::limit);

    // The history stays at its cap while new lines replace the oldest.
    buffer.add(line("one"));
    buffer.add(line("two bob"));
    buffer.add(line("three", LineKind::Own));
    ASSERT_EQ(buffer.lines.size(), MessageHistory::limit);
    track(list, chan, buffer, elsewhere);
    EXPECT_EQ(list.activity_of(chan), (Activity{2, 1}));

    // More new lines than the history keeps: the kept ones count.
    buffer.add(MessageHistory::limit + 500, line("flood"));
    track(list, chan, buffer, elsewhere);
    EXPECT_EQ(list.activity_of(chan).unread, 2u + MessageHistory::limit);
}

TEST(TrackActivity, CountsSaturate) {
    constexpr auto max = std::numeric_limits<std::uint32_t>::max();
    BufferList list;
    Buffer buffer;
    track(list, chan, buffer, elsewhere);
    list.count_lines(chan, Activity{max - 1, max - 1});
    buffer.add(3, line("bob!"));
    track(list, chan, buffer, elsewhere);
    EXPECT_EQ(list.activity_of(chan), (Activity{max, max}));
}

TEST(TrackActivity, BlankNicknameNeverMentions) {
    BufferList list;
    Buffer buffer;
    track(list, chan, buffer, elsewhere, "  ");
    buffer.add(line("  "));
    track(list, chan, buffer, elsewhere, "  ");
    EXPECT_EQ(list.activity_of(chan), (Activity{1, 0}));
}

TEST(MentionsMe, UsesTheSnapshotNickElseTheNicknameField) {
    AppState state;
    state.nickname_input = "  Bob ";
    EXPECT_TRUE(mentions_me(state, line("hey bob")));
    EXPECT_FALSE(mentions_me(state, line("hey bob", LineKind::Own)));
    EXPECT_FALSE(mentions_me(state, client::new_event_line(client::LineEvent::Topic, "ana", "hey bob", "0")));

    state.snapshot.nick = "carol";
    EXPECT_FALSE(mentions_me(state, line("hey bob")));
    EXPECT_TRUE(mentions_me(state, line("CAROL: hi")));
}

struct MentionCase {
    const char* name;
    std::string_view text;
    std::string_view nick;
    bool mentions;
};

const MentionCase mention_cases[] = {
    {"addressed with a colon", "bob: hi", "Bob", true},
    {"upper case with punctuation", "hi BOB!", "Bob", true},
    {"in parentheses", "(bob)", "Bob", true},
    {"alone", "bob", "Bob", true},
    {"longer nickname", "bobby", "Bob", false},
    {"underscore before", "_bob", "Bob", false},
    {"hyphen after", "bob-", "Bob", false},
    {"digit after", "bob2", "Bob", false},
    {"grave accent and brackets are nickname characters", "`bob [bob] bob|", "Bob", false},
    {"non-ASCII letter is an edge", "résumé bob", "Bob", true},
    {"non-ASCII letter touching the nickname", "ébobé", "Bob", true},
    {"a rejected occurrence does not hide a later one", "bobby and bob", "Bob", true},
    {"overlapping occurrences after a rejected one are skipped", "aaa", "aa", false},
    {"non-ASCII letters are not folded", "ÉMILE", "émile", false},
    {"same non-ASCII letter in another case", "hola émile", "Émile", false},
    {"same non-ASCII letter in the same case", "hola Émile", "Émile", true},
    {"nickname is trimmed", "hi bob", "  bob\t", true},
    {"empty nickname", "anything", "", false},
    {"blank nickname", "   ", " \u3000 ", false},
};

TEST(MentionsNick, MatchesWholeWordsIgnoringAsciiCase) {
    for (const auto& c : mention_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mentions_nick(c.text, c.nick), c.mentions);
    }
}

TEST(IsNickChar, AcceptsTheIrcNicknameSetOnly) {
    for (char32_t c : std::u32string_view(U"azAZ09[\\]^_{|}-`")) {
        EXPECT_TRUE(is_nick_char(c)) << static_cast<std::uint32_t>(c);
    }
    for (char32_t c : std::u32string_view(U" :!@#+.,~\u00e9\u00c9\u0430")) {
        EXPECT_FALSE(is_nick_char(c)) << static_cast<std::uint32_t>(c);
    }
}

}  // namespace
}  // namespace velorin::gui
