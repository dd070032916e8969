/*
 * Tests nickname completion in the input line. completion_context splits the text into what comes
 * before the last nickname-like word and that word. collect_completion_candidates keeps the
 * members whose nickname starts with the word, ignoring ASCII case and skipping the user's own
 * nickname. complete_nick writes a candidate in place, adding ": " at line start and " "
 * elsewhere. The first Tab stores the prefix and candidates in CompletionState, and later Tabs
 * cycle through them until reset_completion clears it.
 */
#include "bin/gui/completion.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace velorin::gui {
namespace {

using client::ChannelState;
using client::ChannelUser;
using client::MemberList;

// Builds a channel whose member list holds exactly these nicknames, all with no mode prefixes.
ChannelState channel(std::string name, std::initializer_list<const char*> nicks) {
    ChannelState state(std::move(name));
    std::vector<ChannelUser> members;
    for (const char* nick : nicks) {
        members.push_back(ChannelUser{.nick = nick, .prefixes = ""});
    }
    state.users = MemberList(std::move(members));
    return state;
}

// A state whose active buffer is #chan with these members; the own nickname is "me".
AppState in_channel(std::initializer_list<const char*> nicks, std::string input) {
    AppState state;
    // #other exists so the tests can show that only the active channel's members are offered; its
    // zed never appears.
    state.snapshot.channels = client::SharedList<ChannelState>{channel("#chan", nicks), channel("#other", {"zed"})};
    state.snapshot.nick = "me";
    state.active_buffer = BufferKey::channel("#chan");
    state.input = std::move(input);
    return state;
}

TEST(CompleteNick, CyclesThroughSortedDistinctMatches) {
    AppState state = in_channel({"Hello", "HELP", "help", "Me", "zed"}, "hel");
    complete_nick(state);
    // At line start, the nickname is followed by a colon and a space.
    EXPECT_EQ(state.input, "Hello: ");
    // help is a duplicate of HELP ignoring case; the member order picks HELP.
    EXPECT_EQ(state.completion.candidates, (std::vector<std::string>{"Hello", "HELP"}));
    complete_nick(state);
    EXPECT_EQ(state.input, "HELP: ");
    // After the last candidate, the cycle wraps back to the first.
    complete_nick(state);
    EXPECT_EQ(state.input, "Hello: ");
}

TEST(CompleteNick, WritesTheNicknameAfterThePrefix) {
    struct Case {
        const char* name;
        std::string input;
        std::string completed;
    };
    const Case cases[] = {
        {"word after other words", "hi al", "hi alice "},
        {"word after a plus sign is not at line start", "+al", "+alice "},
        {"leading blanks still count as line start", "  AL", "  alice: "},
        {"shorter nickname that is a prefix sorts first", "A", "a: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = in_channel({"alice", "a"}, c.input);
        // A history position is set so the test can see that completion ends history browsing.
        state.history_position = 0;
        complete_nick(state);
        EXPECT_EQ(state.input, c.completed);
        EXPECT_FALSE(state.history_position);
    }
}

TEST(CompleteNick, NeverOffersTheOwnNickname) {
    AppState state = in_channel({"BOB", "bobby"}, "bo");
    // With no nickname in the snapshot, the own name comes from the typed nickname, trimmed and
    // compared ignoring case, so BOB is dropped.
    state.snapshot.nick.reset();
    state.nickname_input = "  Bob ";
    complete_nick(state);
    EXPECT_EQ(state.input, "bobby: ");
    EXPECT_EQ(state.completion.candidates, std::vector<std::string>{"bobby"});
    // A single candidate cycles back to itself.
    complete_nick(state);
    EXPECT_EQ(state.input, "bobby: ");
}

TEST(CompleteNick, LaterTabsKeepTheFirstPrefix) {
    AppState state = in_channel({"alice", "alan"}, "x al");
    complete_nick(state);
    EXPECT_EQ(state.input, "x alan ");
    // Text typed between Tabs is discarded, because the stored prefix and candidates rebuild the
    // line.
    state.input = "typed over";
    complete_nick(state);
    EXPECT_EQ(state.input, "x alice ");

    // After the state is cleared, the next Tab reads the current input afresh.
    reset_completion(state);
    EXPECT_EQ(state.completion, CompletionState{});
    state.input = "ali";
    complete_nick(state);
    EXPECT_EQ(state.input, "alice: ");
}

TEST(CompleteNick, DoesNothingWithoutAWordAChannelOrAMatch) {
    struct Case {
        const char* name;
        std::string input;
        void (*setup)(AppState&);
    };
    // Each case must leave the input, the completion state and the history position exactly as
    // they were.
    const Case cases[] = {
        {"text ends in a space", "al ", [](AppState&) {}},
        {"empty text", "", [](AppState&) {}},
        {"no member matches", "q", [](AppState&) {}},
        {"private conversation", "al", [](AppState& s) { s.active_buffer = BufferKey::private_chat("alice"); }},
        {"no active buffer", "al", [](AppState& s) { s.active_buffer.reset(); }},
        {"channel still being joined", "al", [](AppState& s) { s.active_buffer = BufferKey::channel("#new"); }},
        {"channel under another case", "al", [](AppState& s) { s.active_buffer = BufferKey::channel("#CHAN"); }},
        {"settings dialog open", "al", [](AppState& s) { s.settings_open = true; }},
        {"server editor open", "al", [](AppState& s) { s.server_editor_open = true; }},
        {"about dialog open", "al", [](AppState& s) { s.about_open = true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = in_channel({"alice"}, c.input);
        state.history_position = 1;
        c.setup(state);
        complete_nick(state);
        EXPECT_EQ(state.input, c.input);
        EXPECT_EQ(state.completion, CompletionState{});
        EXPECT_EQ(state.history_position, 1u);
    }

    // The channel list panel, unlike the dialogs, does not block completion.
    AppState panel = in_channel({"alice"}, "al");
    panel.channel_list_open = true;
    complete_nick(panel);
    EXPECT_EQ(panel.input, "alice: ");
}

TEST(CandidateMatches, FoldsAsciiLettersOnly) {
    struct Case {
        std::string_view lowered_word;
        const char* nick;
        bool matches;
    };
    const Case cases[] = {
        {"al", "ALICE", true},
        {"alice", "alice", true},
        {"alice2", "alice", false},
        {"li", "alice", false},
        {"z\u00e9", "Z\u00e9lie", true},
        {"z\u00e9", "Z\u00c9LIE", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nick);
        // The word must already be lower case. Only ASCII letters of the nickname are folded, so
        // an upper-case É is never lowered to match é.
        EXPECT_EQ(candidate_matches(c.lowered_word, ChannelUser{.nick = c.nick, .prefixes = "@"}), c.matches);
    }
    // ME is the own nickname and is excluded ignoring case, and bo does not start with "al". Mode
    // prefixes play no part in matching.
    EXPECT_EQ(collect_completion_candidates(MemberList{{"Al", "@"}, {"me", ""}, {"bo", ""}, {"ALF", "+"}},
                                            "al", "ME"),
              (std::vector<std::string>{"Al", "ALF"}));
}

struct ContextCase {
    const char* name;
    std::string_view text;
    std::optional<CompletionContext> context;
};

// Each context holds the prefix, the word, a third field that is empty in every case, and whether
// the word starts the line, meaning the prefix is empty or only blanks.
const ContextCase context_cases[] = {
    {"whole text is the word", "hel", CompletionContext{"", "hel", "", true}},
    {"word after other words", "hi al", CompletionContext{"hi ", "al", "", false}},
    {"blank prefix counts as line start", "  al", CompletionContext{"  ", "al", "", true}},
    {"plus sign is not a nickname character", "+al", CompletionContext{"+", "al", "", false}},
    {"nickname punctuation belongs to the word", "x [a]_b", CompletionContext{"x ", "[a]_b", "", false}},
    {"non-ASCII letter ends the word", "caf\u00e9al", CompletionContext{"caf\u00e9", "al", "", false}},
    {"ends in a space", "hi ", std::nullopt},
    {"ends in punctuation", "hi al:", std::nullopt},
    {"ends in a non-ASCII letter", "al\u00e9", std::nullopt},
    {"empty text", "", std::nullopt},
};

TEST(CompletionContext, FindsTheWordAtTheEnd) {
    for (const auto& c : context_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(completion_context(c.text), c.context);
    }
}

}  // namespace
}  // namespace velorin::gui
