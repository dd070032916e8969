/*
 * Drives a Session through ScriptedSession to check how user commands become IRC lines: argument
 * checks and their error texts, the exact wire form of each command, the local echo of own
 * messages and notices, the splitting of long text, and pacing. Tests that need pacing give the
 * session a clock lambda over a local time point and advance it by hand, then call poll so that
 * queued lines leave when their turn comes. take_written drains what the fake wire received, so
 * each call sees only the lines written since the previous call.
 */
#include "client/session.hpp"
#include "session_script.hpp"
#include "util/text.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace velorin::client {
namespace {

using test::ScriptedSession;
using C = SessionCommand;

// Builds the InvalidInput error that the checks should return, so expectations compare whole
// ClientError values rather than just their text.
ClientError invalid(std::string message) { return ClientError::InvalidInput{std::move(message)}; }

// Each error kind gets its own prefix ("config error: ", "transport error: ", "invalid input: ")
// ahead of the wrapped error's own text.
TEST(FormatClientError, PrefixesTheWrappedError) {
    EXPECT_EQ(format_client_error(ClientError::Config{config::NoServers{}}),
              "config error: " + config::format_config_error(config::NoServers{}));
    EXPECT_EQ(format_client_error(ClientError::Transport{transport::TransportError::invalid_server_config()}),
              "transport error: invalid server config");
    EXPECT_EQ(format_client_error(invalid("raw line too long")), "invalid input: raw line too long");
}

TEST(CheckArgument, RefusesBlankValuesAndLineBreaks) {
    // A value made only of blank characters is refused as empty, while one with surrounding
    // spaces, like " #a ", passes. CR and LF are both reported as newlines, and the label passed
    // in starts every message.
    EXPECT_EQ(check_argument(" \t\xE3\x80\x80", "message"), fail(invalid("message cannot be empty")));
    EXPECT_EQ(check_argument("", "channel"), fail(invalid("channel cannot be empty")));
    EXPECT_EQ(check_argument("#a\nPRIVMSG x", "channel"), fail(invalid("channel cannot contain newlines")));
    EXPECT_EQ(check_argument("a\rb", "target"), fail(invalid("target cannot contain newlines")));
    EXPECT_TRUE(check_argument(" #a ", "channel"));
}

TEST(ExecuteCommand, WritesOneLinePerCommand) {
    struct Case {
        const char* name;
        SessionCommand command;
        std::string wire;
    };
    // The 421-byte message is the longest that stays whole: "PRIVMSG #a :" is 12 bytes and CR LF
    // is 2, so 435 bytes go on the wire, and the 77-byte relayed prefix defined below brings that
    // to exactly 512.
    const Case cases[] = {
        {"channel message", C::ChannelMessage{"#a", "hello there"}, "PRIVMSG #a :hello there\r\n"},
        {"private message", C::PrivateMessage{"bob", "hi"}, "PRIVMSG bob :hi\r\n"},
        {"action", C::Action{"#a", "waves"}, "PRIVMSG #a :\x01" "ACTION waves\x01\r\n"},
        {"join", C::Join{{{"#a"}}}, "JOIN #a\r\n"},
        {"join with a key", C::Join{{{"#a", "k"}}}, "JOIN #a k\r\n"},
        {"part without reason", C::Part{"#a", std::nullopt}, "PART #a\r\n"},
        {"part with reason", C::Part{"#a", "later"}, "PART #a :later\r\n"},
        {"raw line as typed", C::Raw{"  MODE #a +m  "}, "  MODE #a +m  \r\n"},
        {"quit", C::Quit{"bye"}, "QUIT :bye\r\n"},
        {"list", C::List{}, "LIST\r\n"},
        {"topic set", C::Topic{"#a", "new topic words"}, "TOPIC #a :new topic words\r\n"},
        {"topic asked", C::Topic{"#a", std::nullopt}, "TOPIC #a\r\n"},
        {"kick with reason", C::Kick{"#a", "bob", "some reason"}, "KICK #a bob :some reason\r\n"},
        {"kick without reason", C::Kick{"#a", "bob", std::nullopt}, "KICK #a bob\r\n"},
        {"away", C::Away{"gone for lunch"}, "AWAY :gone for lunch\r\n"},
        {"back", C::Away{std::nullopt}, "AWAY\r\n"},
        {"notice", C::Notice{"bob", "two words"}, "NOTICE bob :two words\r\n"},
        {"kill", C::Kill{"bob", "spam and more"}, "KILL bob :spam and more\r\n"},
        {"wallops", C::Wallops{"back in five"}, "WALLOPS :back in five\r\n"},
        {"longest message of one line", C::ChannelMessage{"#a", std::string(421, 'x')},
         "PRIVMSG #a :" + std::string(421, 'x') + "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSession s;
        // A fresh session for each case keeps the written list down to this one command's line.
        auto events = s.session.execute_command(c.command);
        ASSERT_TRUE(events) << format_client_error(events.error());
        EXPECT_EQ(s.take_written(), std::vector<std::string>{c.wire});
        ASSERT_FALSE(events->empty());
        // The first event is LineSent, carrying the wire line without its trailing CR LF, as
        // trim_end leaves it.
        EXPECT_EQ(events->front(), ClientEvent(event::LineSent{std::string(trim_end(c.wire))}));
    }
}

TEST(ExecuteCommand, RefusesBadArgumentsAndSendsNothing) {
    struct Case {
        SessionCommand command;
        std::string text;
    };
    using namespace std::string_literals;
    const std::string unsendable = "parameter cannot contain CR, LF or NUL";
    // Each text is the message after the "invalid input: " prefix. An empty channel is reported
    // before a blank message, and a Join with no channels counts as an empty channel; a 511-byte
    // raw line is refused, while the next test accepts 510.
    const Case cases[] = {
        {C::ChannelMessage{"#a", "   "}, "message cannot be empty"},
        {C::ChannelMessage{"", "   "}, "channel cannot be empty"},
        {C::ChannelMessage{"#a", "one\ntwo"}, "message cannot contain newlines"},
        {C::PrivateMessage{"bob\r", "hi"}, "target cannot contain newlines"},
        {C::PrivateMessage{"bob", ""}, "private message cannot be empty"},
        {C::Action{" ", "waves"}, "target cannot be empty"},
        {C::Action{"#a", "a\r\nQUIT"}, "action cannot contain newlines"},
        {C::Join{{{"#a\nJOIN #b"}}}, "channel cannot contain newlines"},
        {C::Join{}, "channel cannot be empty"},
        {C::Join{{{"#a"}, {" "}}}, "channel cannot be empty"},
        {C::Join{{{"#a,#b"}}}, "channel cannot contain spaces or commas"},
        {C::Join{{{"#a b"}}}, "channel cannot contain spaces or commas"},
        {C::Join{{{"#a", "k 1"}}}, "key cannot contain spaces or commas or begin with a colon"},
        {C::Join{{{"#a", ":k"}}}, "key cannot contain spaces or commas or begin with a colon"},
        {C::Join{{{"#a", "k\r"}}}, "key cannot contain newlines"},
        {C::Join{{{"#" + std::string(505, 'x')}}}, "channel too long"},
        {C::Part{"#a", " "}, "part reason cannot be empty"},
        {C::Part{"", "bye"}, "channel cannot be empty"},
        {C::Raw{""}, "raw line cannot be empty"},
        {C::Raw{"PRIVMSG #a :x\r\nQUIT"}, "raw line cannot contain newlines"},
        {C::Raw{std::string(511, 'a')}, "raw line too long"},
        {C::Quit{"\t"}, "quit reason cannot be empty"},
        {C::Quit{"a\nb"}, "quit reason cannot contain newlines"},
        {C::Topic{"", "words"}, "channel cannot be empty"},
        {C::Topic{"#a", " "}, "topic cannot be empty"},
        {C::Topic{"#a", "new\r\nQUIT"}, "topic cannot contain newlines"},
        {C::Kick{"#a", " ", "why"}, "nick cannot be empty"},
        {C::Kick{"#a\n", "bob", std::nullopt}, "channel cannot contain newlines"},
        {C::Kick{"#a", "bob", "a\nb"}, "kick reason cannot contain newlines"},
        {C::Away{""}, "away message cannot be empty"},
        {C::Away{"out\nQUIT"}, "away message cannot contain newlines"},
        {C::Notice{"", "hi"}, "target cannot be empty"},
        {C::Notice{"bob", "\t"}, "notice cannot be empty"},
        {C::Notice{"bob", "one\ntwo"}, "notice cannot contain newlines"},
        {C::Kill{"bob", ""}, "kill reason cannot be empty"},
        {C::Kill{"bob\r", "x"}, "nick cannot contain newlines"},
        {C::Wallops{" "}, "wallops message cannot be empty"},
        {C::Disconnect{}, "disconnect is not a session command"},
        // A NUL passes the argument checks; the line builder refuses it.
        {C::ChannelMessage{"#a", "a\0b"s}, unsendable},
        {C::ChannelMessage{"#a", std::string(600, 'x') + "\0"s}, unsendable},
        {C::PrivateMessage{"bob\0"s, "hi"}, unsendable},
        {C::Action{"#a", "waves\0"s}, unsendable},
        {C::Join{{{"#a"}, {"#b\0"s}}}, unsendable},
        {C::Join{{{"#a", "k\0"s}}}, unsendable},
        {C::Part{"#a", "bye\0"s}, unsendable},
        {C::Raw{"PRIVMSG #a :x\0QUIT"s}, unsendable},
        {C::Quit{"bye\0"s}, unsendable},
        {C::Topic{"#a", "new\0"s}, unsendable},
        {C::Kick{"#a", "bob\0"s, std::nullopt}, unsendable},
        {C::Away{"out\0"s}, unsendable},
        {C::Notice{"bob", "one\0two"s}, unsendable},
        {C::Kill{"bob", "x\0"s}, unsendable},
        {C::Wallops{"w\0"s}, unsendable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptedSession s;
        auto events = s.session.execute_command(c.command);
        // A refused command must leave no trace: nothing written, nothing queued, the connection
        // still Connected, and no channel or pending join recorded. This holds even for the
        // 600-byte text that would otherwise be split into several lines.
        ASSERT_FALSE(events);
        EXPECT_EQ(format_client_error(events.error()), "invalid input: " + c.text);
        EXPECT_TRUE(s.take_written().empty());
        EXPECT_TRUE(s.session.waiting_lines().empty());
        EXPECT_EQ(s.session.connection_status(), ConnectionStatus::Connected);
        EXPECT_TRUE(s.session.client_state().channels.empty());
        EXPECT_TRUE(s.session.client_state().pending_joins.empty());
    }
}

// 510 bytes of content plus CR LF make 512 on the wire, the IRC line limit; one byte more is
// refused as too long in the previous test.
TEST(ExecuteCommand, SendsARawLineOfExactly510Bytes) {
    ScriptedSession s;
    std::string line = "PRIVMSG #a :" + std::string(510 - 12, 'x');
    ASSERT_EQ(line.size(), 510u);
    ASSERT_TRUE(s.session.execute_command(C::Raw{line}));
    auto written = s.take_written();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].size(), 512u);
}

TEST(ExecuteCommand, EchoesOwnMessagesLocally) {
    ScriptedSession s;
    // The 001 reply sets the nick, here "user", that local echoes are attributed to.
    ASSERT_TRUE(s.receive(":irc.test 001 user :Welcome"));

    auto channel = s.session.execute_command(C::ChannelMessage{"#new", "hi"});
    ASSERT_TRUE(channel);
    EXPECT_EQ(*channel, (std::vector<ClientEvent>{event::LineSent{"PRIVMSG #new :hi"},
                                                  event::ChannelMessage{"#new", "user", "hi"}}))
        << test::describe(*channel);
    // Messaging a channel that has no state yet creates it, with the own nick as its only user.
    const ChannelState* created = find_channel(s.session.client_state(), "#new");
    ASSERT_NE(created, nullptr);
    ASSERT_EQ(created->users.size(), 1u);
    EXPECT_EQ(created->users[0].nick, "user");

    // An action is stored with its action flag set and LineKind::Own. Sent to a non-channel target
    // such as "bob", it opens a private conversation found under that target.
    auto action = s.session.execute_command(C::Action{"#chat", "waves"});
    ASSERT_TRUE(action);
    EXPECT_EQ(action->back(), ClientEvent(event::ChannelAction{"#chat", "user", "waves"}));
    const MessageEntry& stored = find_channel(s.session.client_state(), "#chat")->messages.back();
    EXPECT_EQ(stored.sender, "user");
    EXPECT_EQ(stored.text, "waves");
    EXPECT_TRUE(stored.action);
    EXPECT_EQ(stored.kind, LineKind::Own);

    auto private_action = s.session.execute_command(C::Action{"bob", "nods"});
    ASSERT_TRUE(private_action);
    // Private events list the sender, then the text, then the other party, so "user" sends "nods"
    // to "bob".
    EXPECT_EQ(private_action->back(), ClientEvent(event::PrivateAction{"user", "nods", "bob"}));
    const PrivateConversation* bob = find_private(s.session.client_state(), "bob");
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->messages.back().sender, "user");
    EXPECT_TRUE(bob->messages.back().action);
    EXPECT_EQ(bob->messages.back().kind, LineKind::Own);

    auto message = s.session.execute_command(C::PrivateMessage{"bob", "hello"});
    ASSERT_TRUE(message);
    EXPECT_EQ(message->back(), ClientEvent(event::PrivateMessage{"user", "hello", "bob"}));
}

TEST(ExecuteCommand, EchoesOwnNoticesAsNoticeLines) {
    ScriptedSession s;
    ASSERT_TRUE(s.receive(":irc.test 001 user :Welcome"));

    auto channel = s.session.execute_command(C::Notice{"#a", "hello all"});
    ASSERT_TRUE(channel);
    EXPECT_EQ(*channel, (std::vector<ClientEvent>{event::LineSent{"NOTICE #a :hello all"},
                                                  event::ChannelNotice{"#a", "user", "hello all"}}))
        << test::describe(*channel);
    const MessageEntry& in_channel = find_channel(s.session.client_state(), "#a")->messages.back();
    EXPECT_EQ(in_channel.sender, "user");
    EXPECT_EQ(in_channel.text, "hello all");
    // Notices are kept apart from messages and actions by their notice flag, in channels and
    // private conversations alike.
    EXPECT_TRUE(in_channel.notice);
    EXPECT_FALSE(in_channel.action);
    EXPECT_EQ(in_channel.kind, LineKind::Own);

    auto private_notice = s.session.execute_command(C::Notice{"bob", "two words"});
    ASSERT_TRUE(private_notice);
    EXPECT_EQ(private_notice->back(), ClientEvent(event::PrivateNotice{"user", "two words", "bob"}));
    const PrivateConversation* bob = find_private(s.session.client_state(), "bob");
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->messages.back().sender, "user");
    EXPECT_TRUE(bob->messages.back().notice);
    EXPECT_EQ(bob->messages.back().kind, LineKind::Own);
}

TEST(ExecuteCommand, LeavesTheEchoToTheServerWhenItEchoes) {
    ScriptedSession s;
    // Once echo-message is listed and acknowledged, the server sends own lines back. The session
    // then emits only LineSent and creates neither channel nor private state.
    ASSERT_TRUE(s.receive("CAP * LS :echo-message"));
    ASSERT_TRUE(s.receive("CAP * ACK :echo-message"));
    auto events = s.session.execute_command(C::ChannelMessage{"#a", "hi"});
    ASSERT_TRUE(events);
    EXPECT_EQ(*events, std::vector<ClientEvent>{event::LineSent{"PRIVMSG #a :hi"}}) << test::describe(*events);
    auto notice = s.session.execute_command(C::Notice{"bob", "hi"});
    ASSERT_TRUE(notice);
    EXPECT_EQ(*notice, std::vector<ClientEvent>{event::LineSent{"NOTICE bob :hi"}}) << test::describe(*notice);
    EXPECT_EQ(find_channel(s.session.client_state(), "#a"), nullptr);
    EXPECT_EQ(find_private(s.session.client_state(), "bob"), nullptr);
}

TEST(ExecuteCommand, AFailedWriteEchoesNothing) {
    ScriptedSession s;
    // The fake wire fails every write. The error carries its I/O text, and no channel state
    // appears, so an echo follows only a successful write.
    s.wire->fail_writes = true;
    auto events = s.session.execute_command(C::ChannelMessage{"#a", "hi"});
    ASSERT_FALSE(events);
    EXPECT_EQ(format_client_error(events.error()), "transport error: io error: Broken pipe");
    EXPECT_EQ(find_channel(s.session.client_state(), "#a"), nullptr);
}

TEST(SplitMessageText, CutsAtALateSpaceElseAtACharacterBoundary) {
    struct Case {
        const char* name;
        std::string_view text;
        std::size_t budget;
        std::vector<std::string_view> pieces;
    };
    // The last fifth of a 10-byte budget is bytes 8 and 9. The space at byte 8 qualifies and stays
    // with the first piece, giving 9 bytes, while a space at byte 3 is ignored and the cut falls
    // at 10. Characters are never split: with a budget of 5, two 2-byte characters (4 bytes) fit
    // and a third would need 6.
    const Case cases[] = {
        {"fits", "hello", 10, {"hello"}},
        {"exactly the budget", "abcdefghij", 10, {"abcdefghij"}},
        {"space in the last fifth stays with the first piece", "abcdefgh ij klmno", 10, {"abcdefgh ", "ij klmno"}},
        {"space too early is not used", "abc defghijklmnop", 10, {"abc defghi", "jklmnop"}},
        {"two-byte characters", "\xC3\xA9\xC3\xA9\xC3\xA9", 5, {"\xC3\xA9\xC3\xA9", "\xC3\xA9"}},
        {"four-byte characters", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 6, {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}},
        {"many pieces", "aaaaaaaaaaaaaaaaaaaaaaaaa", 10, {"aaaaaaaaaa", "aaaaaaaaaa", "aaaaa"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(split_message_text(c.text, c.budget), c.pieces);
    }
}

// What the server puts in front of a line it relays, with a host as long as hosts get.
constexpr std::size_t relayed_prefix = std::string_view(":user!~user@").size() + 64 + 1;

// With relayed_prefix at 12 + 64 + 1 = 77 bytes, a line may take 435; 422 x's make 12 + 422 + 2 =
// 436 and so must split.
TEST(ExecuteCommand, SplitsALongMessageIntoLinesTheServerRelaysWhole) {
    // Repeating a phrase with two-byte letters until the text passes 900 bytes forces several
    // pieces and puts cut points near multi-byte characters.
    std::string words;
    while (words.size() < 900) words += "palabra ñandú ";
    const std::string over = std::string(422, 'x');
    struct Case {
        const char* name;
        SessionCommand command;
        const std::string& text;
        std::string_view start, end;
    };
    const Case cases[] = {
        {"channel message", C::ChannelMessage{"#a", words}, words, "PRIVMSG #a :", "\r\n"},
        {"private message", C::PrivateMessage{"bob", words}, words, "PRIVMSG bob :", "\r\n"},
        {"action", C::Action{"#a", words}, words, "PRIVMSG #a :\x01" "ACTION ", "\x01\r\n"},
        {"channel notice", C::Notice{"#a", words}, words, "NOTICE #a :", "\r\n"},
        {"private notice", C::Notice{"bob", words}, words, "NOTICE bob :", "\r\n"},
        {"one byte over the budget", C::ChannelMessage{"#a", over}, over, "PRIVMSG #a :", "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSession s;
        auto events = s.session.execute_command(c.command);
        ASSERT_TRUE(events) << format_client_error(events.error());

        auto written = s.take_written();
        ASSERT_GE(written.size(), 2u);
        std::string joined;
        std::vector<std::string> pieces;
        for (const std::string& line : written) {
            // Every line must fit in 512 bytes together with the longest prefix the server adds
            // when relaying. Each piece must be valid UTF-8, and the pieces must rebuild the text
            // exactly.
            EXPECT_LE(relayed_prefix + line.size(), 512u) << line;
            ASSERT_TRUE(line.starts_with(c.start) && line.ends_with(c.end)) << line;
            std::string piece = line.substr(c.start.size(), line.size() - c.start.size() - c.end.size());
            EXPECT_TRUE(is_valid_utf8(piece)) << piece;
            joined += piece;
            pieces.push_back(std::move(piece));
        }
        EXPECT_EQ(joined, c.text);

        // Each line is recorded and echoed as it was sent.
        EXPECT_EQ(events->size(), 2 * written.size()) << test::describe(*events);
        // Each line brings a LineSent and an echo, hence twice as many events. The echoes land in
        // #a's history or bob's conversation, one entry per piece, with the notice flag matching
        // the command.
        const ChannelState* channel = find_channel(s.session.client_state(), "#a");
        const PrivateConversation* bob = find_private(s.session.client_state(), "bob");
        const MessageHistory& history = channel ? channel->messages : bob->messages;
        std::vector<std::string> echoed;
        for (const MessageEntry& line : history) {
            echoed.push_back(line.text);
            EXPECT_EQ(line.notice, c.start.starts_with("NOTICE"));
            EXPECT_EQ(line.kind, LineKind::Own);
        }
        EXPECT_EQ(echoed, pieces);
    }
}

// A blank reason is refused and the status stays Connected. Otherwise the status moves to
// Disconnecting before the write, so it stays Disconnecting even when the write fails.
TEST(Quit, SetsDisconnectingBeforeWriting) {
    ScriptedSession blank;
    EXPECT_FALSE(blank.session.quit("  "));
    EXPECT_EQ(blank.session.connection_status(), ConnectionStatus::Connected);

    ScriptedSession s;
    auto events = s.session.quit("bye");
    ASSERT_TRUE(events);
    EXPECT_EQ(s.take_written(), std::vector<std::string>{"QUIT :bye\r\n"});
    EXPECT_EQ(s.session.connection_status(), ConnectionStatus::Disconnecting);

    ScriptedSession broken;
    broken.wire->fail_writes = true;
    EXPECT_FALSE(broken.session.quit("bye"));
    EXPECT_EQ(broken.session.connection_status(), ConnectionStatus::Disconnecting);
}

// Keeps only the lines of LineSent events, in order, dropping echoes and every other event.
std::vector<std::string> lines_sent(const std::vector<ClientEvent>& events) {
    std::vector<std::string> lines;
    for (const auto& e : events) {
        if (const auto* sent = std::get_if<event::LineSent>(&e)) lines.push_back(sent->line);
    }
    return lines;
}

// Counts the lines with the given start, to pick one kind of line out of a mixed written list.
std::size_t count_starting(const std::vector<std::string>& lines, std::string_view start) {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(start); }));
}

// The user's lines keep to the server's pace; what answers the server does not wait behind them.
TEST(SessionPace, TheUsersLinesWaitTheirTurnAndRepliesToTheServerDoNot) {
    auto now = SendQueue::Clock::now();
    // The session reads time only through this lambda, so the test decides when each queued line's
    // turn comes.
    ScriptedSession s(test::test_network(), {.clock = [&] { return now; }});
    ASSERT_TRUE(s.session.register_connection());
    // register_connection writes three lines here, yet the text's burst of five still goes right
    // after it, as the next checks show.
    EXPECT_EQ(s.take_written().size(), 3u);

    // Eight lines' worth of text: the burst goes, its lines echoed; the rest waits, unechoed.
    std::string text;
    while (text.size() < 8 * 400) text += "palabra ";
    // The text makes roughly eight 400-byte pieces. Five go at once and are echoed, while the rest
    // wait in waiting_lines without echoes, and the snapshot reports the same count as
    // unsent_lines.
    auto said = s.session.execute_command(C::ChannelMessage{"#a", text});
    ASSERT_TRUE(said);
    EXPECT_EQ(count_starting(s.take_written(), "PRIVMSG #a :"), 5u);
    EXPECT_EQ(lines_sent(*said).size(), 5u);
    EXPECT_EQ(find_channel(s.session.client_state(), "#a")->messages.size(), 5u);
    const std::size_t waiting = s.session.waiting_lines().size();
    EXPECT_GE(waiting, 3u);
    EXPECT_EQ(s.session.snapshot().unsent_lines, waiting);

    // A join, a raw line and a CTCP answer queue behind the text.
    ASSERT_TRUE(s.session.execute_command(C::Join{{{"#b"}}}));
    ASSERT_TRUE(s.session.execute_command(C::Raw{"WHOIS bob"}));
    ASSERT_TRUE(s.receive(":bob!b@host PRIVMSG user :\x01VERSION\x01"));
    EXPECT_TRUE(s.take_written().empty());
    EXPECT_EQ(s.session.waiting_lines().size(), waiting + 3);

    // A PING, a taken nickname and a capability reply are answered at once.
    auto ping = s.receive("PING :tok");
    ASSERT_TRUE(ping);
    EXPECT_EQ(lines_sent(ping->events), std::vector<std::string>{"PONG :tok"});
    ASSERT_TRUE(s.receive(":irc.test 433 * user :Nickname is already in use"));
    ASSERT_TRUE(s.receive("CAP * LS :multi-prefix"));
    EXPECT_EQ(s.take_written(), (std::vector<std::string>{"PONG :tok\r\n", "NICK user2\r\n",
                                                          "CAP REQ :multi-prefix\r\n"}));

    // A read never waits past the next line's turn; when it comes, the line goes with its echo.
    now += std::chrono::milliseconds(1800);
    // After 1800 ms the next PRIVMSG is due in 200 ms, and poll hands the wire exactly that wait
    // rather than a longer one. Clearing waits first isolates what this poll asked for.
    s.wire->waits.clear();
    auto idle = s.session.poll();
    ASSERT_TRUE(idle);
    EXPECT_TRUE(idle->events.empty());
    EXPECT_EQ(s.wire->waits, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(200)});
    now += std::chrono::milliseconds(200);
    // At the 2 s mark one queued piece leaves, giving a LineSent, its ChannelMessage echo and a
    // sixth stored message.
    auto turn = s.session.poll();
    ASSERT_TRUE(turn);
    EXPECT_EQ(count_starting(s.take_written(), "PRIVMSG #a :"), 1u);
    ASSERT_EQ(turn->events.size(), 2u) << test::describe(turn->events);
    EXPECT_TRUE(std::holds_alternative<event::ChannelMessage>(turn->events[1]));
    EXPECT_EQ(find_channel(s.session.client_state(), "#a")->messages.size(), 6u);

    // QUIT goes at once and what waits is dropped.
    auto quit = s.session.quit("bye");
    // quit writes at once and empties the queue, so a minute later poll writes nothing.
    ASSERT_TRUE(quit);
    EXPECT_EQ(s.take_written(), std::vector<std::string>{"QUIT :bye\r\n"});
    EXPECT_EQ(s.session.snapshot().unsent_lines, 0u);
    now += std::chrono::minutes(1);
    ASSERT_TRUE(s.session.poll());
    EXPECT_TRUE(s.take_written().empty());
}

// Twenty CTCP requests fill the burst with five NOTICE answers and queue fifteen behind them. The
// typed message goes ahead of them at the 2 s turn. At 4 s one answer is still fresh and goes; by
// 6 s every other answer is more than five seconds old and dropped.
TEST(SessionPace, ALineTypedAfterTwentyCtcpRequestsLeavesWithinTwoSeconds) {
    auto now = SendQueue::Clock::now();
    ScriptedSession s(test::test_network(), {.clock = [&] { return now; }});
    ASSERT_TRUE(s.session.register_connection());
    s.take_written();

    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(s.receive(":peer" + std::to_string(i) + "!p@host PRIVMSG #a :\x01VERSION\x01"));
    }
    EXPECT_EQ(count_starting(s.take_written(), "NOTICE peer"), 5u);
    ASSERT_TRUE(s.session.execute_command(C::PrivateMessage{"bob", "hola"}));

    std::vector<std::string> written;
    std::chrono::milliseconds typed_waited{-1};
    // Polls every 100 ms across a minute of fake time, recording when the typed line left;
    // typed_waited stays -1 if it never left.
    for (auto waited = std::chrono::milliseconds(0); waited <= std::chrono::seconds(60);
         waited += std::chrono::milliseconds(100)) {
        ASSERT_TRUE(s.session.poll());
        for (std::string& line : s.take_written()) {
            if (line == "PRIVMSG bob :hola\r\n") typed_waited = waited;
            written.push_back(std::move(line));
        }
        now += std::chrono::milliseconds(100);
    }
    EXPECT_GE(typed_waited.count(), 0) << "the typed line never left";
    EXPECT_LE(typed_waited, std::chrono::seconds(2));
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.front(), "PRIVMSG bob :hola\r\n");
    // Of the fifteen answers that waited, only those whose turn came within five seconds went.
    EXPECT_EQ(count_starting(written, "NOTICE peer"), 1u);
    EXPECT_TRUE(s.session.waiting_lines().empty());
    EXPECT_EQ(s.session.replies().ctcp_budget, 0u);
}

// Eight messages and a PART on a fresh session: five leave at once, then one per 2 s step. The
// four steps therefore send 6, 7, 8 and the PART, all in the order asked.
TEST(SessionPace, LinesGoInTheOrderTheyWereAskedFor) {
    auto now = SendQueue::Clock::now();
    ScriptedSession s(test::test_network(), {.clock = [&] { return now; }});
    for (int i = 1; i <= 8; ++i) {
        ASSERT_TRUE(s.session.execute_command(C::PrivateMessage{"bob", std::to_string(i)}));
    }
    ASSERT_TRUE(s.session.execute_command(C::Part{"#a", std::nullopt}));
    for (int i = 0; i < 4; ++i) {
        now += std::chrono::seconds(2);
        ASSERT_TRUE(s.session.poll());
    }
    std::vector<std::string> expected;
    for (int i = 1; i <= 8; ++i) expected.push_back("PRIVMSG bob :" + std::to_string(i) + "\r\n");
    expected.push_back("PART #a\r\n");
    EXPECT_EQ(s.take_written(), expected);
    std::vector<std::string> echoed;
    // Only the eight messages are echoed into bob's conversation; the PART adds nothing there.
    for (const MessageEntry& line : find_private(s.session.client_state(), "bob")->messages) echoed.push_back(line.text);
    EXPECT_EQ(echoed, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
}

// A raw line starting with lower-case pass appears in the events as just PASS, while the wire
// still gets the full line as typed.
TEST(SendLine, KeepsPasswordsOutOfRawLineEvents) {
    ScriptedSession s;
    auto events = s.session.execute_command(C::Raw{"pass hunter2"});
    ASSERT_TRUE(events);
    EXPECT_EQ(*events, std::vector<ClientEvent>{event::LineSent{"PASS"}});
    EXPECT_EQ(s.take_written(), std::vector<std::string>{"pass hunter2\r\n"});
}

}  // namespace
}  // namespace velorin::client
