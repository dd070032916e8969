/*
 * Unit tests of ClientSession's registration and polling, run through ScriptedSession over a
 * scripted wire instead of a network. Tests feed server lines with receive(), queue read results
 * on wire->reads, make writes fail with wire->fail_writes, and inject a clock or a kept
 * ClientState through the options argument. They then compare the returned events and the raw CR
 * LF lines drained by take_written(). Covered areas include PING replies, nickname fallback, what
 * the server said of a link's end, the automatic join and rejoin after a loss at a paced rate,
 * capability negotiation with its bounds, and CTCP reply limits.
 */
#include "client/session.hpp"
#include "session_script.hpp"

#include <gtest/gtest.h>

#include <set>

namespace velorin::client {
namespace {

using test::ScriptedSession;
using transport::ReadOutcome;
using transport::TransportError;

// Keeps only the texts of sent lines, in order. Unlike take_written(), these texts carry no CR LF.
std::vector<std::string> lines_sent(const std::vector<ClientEvent>& events) {
    std::vector<std::string> lines;
    for (const auto& e : events) {
        if (const auto* sent = std::get_if<event::LineSent>(&e)) {
            lines.push_back(sent->line);
        }
    }
    return lines;
}

TEST(SessionRegister, SendsTheRegistrationOnceAndKeepsThePasswordOutOfEvents) {
    config::NetworkConfig network = test::test_network();
    network.servers[0].password = "s3cret";
    ScriptedSession s(network);

    auto events = s.session.register_connection();
    ASSERT_TRUE(events);
    // The event shows a bare "PASS" while the wire gets the password, so events never carry the
    // secret. The order is PASS, CAP LS 302, NICK, then USER with the real name as the trailing
    // parameter.
    EXPECT_EQ(*events, (std::vector<ClientEvent>{event::LineSent{"PASS"}, event::LineSent{"CAP LS 302"},
                                                 event::LineSent{"NICK user"},
                                                 event::LineSent{"USER user 0 * :Test User"}}))
        << test::describe(*events);
    EXPECT_EQ(s.take_written(),
              (std::vector<std::string>{"PASS s3cret\r\n", "CAP LS 302\r\n", "NICK user\r\n",
                                        "USER user 0 * :Test User\r\n"}));
    EXPECT_EQ(s.session.connection_status(), ConnectionStatus::Registering);

    // A second call returns no events and writes nothing.
    auto again = s.session.register_connection();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->empty());
    EXPECT_TRUE(s.take_written().empty());
}

TEST(SessionRegister, AFailedWriteReturnsTheTransportError) {
    ScriptedSession s;
    s.wire->fail_writes = true;
    auto events = s.session.register_connection();
    ASSERT_FALSE(events);
    EXPECT_EQ(format_client_error(events.error()), "transport error: io error: Broken pipe");
    // Registration counts as sent even though the write failed.
    EXPECT_TRUE(s.session.registration_was_sent());
}

TEST(SessionRegister, SendsNothingOfANetworkWhoseTextsWouldBreakTheLine) {
    config::NetworkConfig network = test::test_network();
    network.servers[0].password = "s3cret";
    // A CR LF in the real name would end the USER line early and start a QUIT. Validation rejects
    // the network before any write, so not even PASS goes out.
    network.identity.realname = "Test\r\nQUIT :owned";
    ScriptedSession s(network);
    auto events = s.session.register_connection();
    ASSERT_FALSE(events);
    EXPECT_EQ(format_client_error(events.error()), "config error: realname cannot contain CR, LF or NUL");
    EXPECT_TRUE(s.take_written().empty());
}

TEST(SessionPoll, AnswersPing) {
    struct Case {
        std::string_view line;
        std::vector<std::string> sent;
    };
    // Both the trailing and the middle form of the token answer as "PONG :abc"; a PING without a
    // token gets no answer.
    const Case cases[] = {
        {"PING :abc", {"PONG :abc"}},
        {"PING abc", {"PONG :abc"}},
        {"PING", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ScriptedSession s;
        auto outcome = s.receive(c.line);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(lines_sent(outcome->events), c.sent);
        // The received line is always the first event.
        EXPECT_EQ(outcome->events.front(), ClientEvent(event::LineReceived{std::string(c.line)}));
    }
    ScriptedSession s;
    auto outcome = s.receive("PING :abc");
    ASSERT_TRUE(outcome);
    // The order is the received line, the Ping with its token, then the PONG that was sent.
    EXPECT_EQ(outcome->events, (std::vector<ClientEvent>{event::LineReceived{"PING :abc"}, event::Ping{"abc"},
                                                         event::LineSent{"PONG :abc"}}))
        << test::describe(outcome->events);
    EXPECT_EQ(s.take_written(), std::vector<std::string>{"PONG :abc\r\n"});
}

TEST(SessionPoll, AFailedPongReturnsOnlyTheError) {
    ScriptedSession s;
    s.wire->fail_writes = true;
    auto outcome = s.receive("PING :abc");
    ASSERT_FALSE(outcome);
    // When the PONG cannot be written, the poll returns only the error and drops the events it had
    // gathered.
    EXPECT_EQ(outcome.error(), ClientError(ClientError::Transport{TransportError::io("Broken pipe")}));
}

TEST(SessionPoll, ReportsIdleCloseAndReadErrors) {
    ScriptedSession s;
    // With nothing queued, the poll returns an empty outcome equal to a default one.
    auto idle = s.session.poll();
    ASSERT_TRUE(idle);
    EXPECT_EQ(*idle, PollOutcome{});

    s.wire->reads.push_back(fail(TransportError::io("stream did not contain valid UTF-8")));
    auto failed = s.session.poll();
    ASSERT_FALSE(failed);
    EXPECT_EQ(format_client_error(failed.error()), "transport error: io error: stream did not contain valid UTF-8");

    // A closed read sets the closed flag and moves the status to Disconnected.
    s.wire->reads.push_back(ReadOutcome::closed());
    auto closed = s.session.poll();
    ASSERT_TRUE(closed);
    EXPECT_TRUE(closed->closed);
    EXPECT_EQ(s.session.connection_status(), ConnectionStatus::Disconnected);
}

TEST(SessionPoll, ReportsUnparsableAndUnknownLinesOnlyAsReceived) {
    // Each case pairs a line with its recorded form: a prefix alone, an unknown command whose
    // trailing spaces are trimmed, and a line of only spaces, which is recorded as empty.
    const std::pair<std::string_view, std::string> cases[] = {
        {":irc.test", ":irc.test"},
        {"FOOBAR some thing  ", "FOOBAR some thing"},
        {"   ", ""},
    };
    for (const auto& [line, recorded] : cases) {
        SCOPED_TRACE(line);
        ScriptedSession s;
        auto outcome = s.receive(line);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->events, (std::vector<ClientEvent>{event::LineReceived{recorded}}))
            << test::describe(outcome->events);
        EXPECT_TRUE(s.take_written().empty());
    }
}

TEST(SessionPoll, TriesReplacementNicknamesBeforeTheWelcome) {
    struct Case {
        const char* name;
        std::vector<std::string> alternates;
        std::vector<std::string> tries;
    };
    const Case cases[] = {
        {"no alternates", {}, {"NICK user2", "NICK user3", "NICK user4", "QUIT"}},
        {"two alternates", {"alt1", "alt2"}, {"NICK alt1", "NICK alt2", "NICK user4", "NICK user5", "NICK user6", "QUIT"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        config::NetworkConfig network = test::test_network();
        network.identity.alternate_nicknames = c.alternates;
        ScriptedSession s(network);
        std::vector<std::string> tries;
        // Refusals alternate between 433 and 432, starting with 433. Without alternates the
        // session tries user2, user3 and user4, then quits. With two alternates it tries alt1 and
        // alt2, then user4 to user6, then quits. The two extra refusals check that nothing follows
        // the QUIT.
        for (std::size_t i = 0; i < c.tries.size() + 2; ++i) {
            // Taken and not allowed are answered alike.
            auto outcome = s.receive(i % 2 ? ":irc.test 432 * user :Erroneous Nickname"
                                           : ":irc.test 433 * user :Nickname is already in use");
            ASSERT_TRUE(outcome);
            for (auto& line : lines_sent(outcome->events)) {
                tries.push_back(line);
            }
        }
        EXPECT_EQ(tries, c.tries);
        // The server then closes the link: the attempt ended for a reason retrying cannot change.
        const event::Disconnected lost = s.session.lost_link("server closed connection");
        ASSERT_TRUE(lost.ending);
        EXPECT_EQ(lost.ending->cause, LinkEnding::Cause::NicknamesRefused);
        EXPECT_TRUE(lost.final());
    }
}

TEST(SessionPoll, TellsWhatTheServerSaidOfTheLinksEnd) {
    using Cause = LinkEnding::Cause;
    struct Case {
        const char* name;
        std::vector<std::string_view> lines;
        std::optional<LinkEnding> ending;
        bool final;
    };
    const std::string_view welcome = ":irc.test 001 user :Welcome";
    // KILL is matched whatever the case of the nick, and its author comes from the prefix, whether
    // a nick or a server name. The ERROR after a KILL keeps the Killed cause. A KILL of another
    // user is ignored. 464 before the welcome means the password was refused and is final, while
    // after the welcome it answers OPER and is ignored. 465 is a final ban, and a bare ERROR is a
    // server error that is not final.
    const Case cases[] = {
        {"nothing said", {welcome}, std::nullopt, false},
        {"ERROR with its text",
         {"ERROR :Closing link: (user@127.0.0.1) [Registration timeout]"},
         LinkEnding{Cause::ServerError, "Closing link: (user@127.0.0.1) [Registration timeout]"},
         false},
        {"KILL of the user, in any case",
         {welcome, ":oper!o@h KILL USER :Killed (oper (spam))", "ERROR :Closing link: (user@h) [Killed (oper (spam))]"},
         LinkEnding{Cause::Killed, "Killed (oper (spam))", "oper"},
         false},
        {"KILL by a server", {welcome, ":irc.test KILL user :ghost"}, LinkEnding{Cause::Killed, "ghost", "irc.test"}, false},
        {"KILL of someone else", {welcome, ":oper!o@h KILL bob :spam"}, std::nullopt, false},
        {"wrong server password",
         {":irc.test 464 * :Password incorrect", "ERROR :Closing link: (user@h) [Invalid password]"},
         LinkEnding{Cause::PasswordRefused, "Password incorrect"},
         true},
        {"464 once registered answers OPER", {welcome, ":irc.test 464 user :Password incorrect"}, std::nullopt, false},
        {"banned", {":irc.test 465 * :You are banned from this server"}, LinkEnding{Cause::Banned, "You are banned from this server"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSession s;
        for (std::string_view line : c.lines) ASSERT_TRUE(s.receive(line));
        s.wire->reads.push_back(ReadOutcome::closed());
        ASSERT_TRUE(s.session.poll());
        const event::Disconnected lost = s.session.lost_link("server closed connection");
        EXPECT_EQ(lost.ending, c.ending);
        EXPECT_EQ(lost.final(), c.final);
        // The given fallback reason is used only when no ending was recorded; otherwise the reason
        // is the formatted ending.
        EXPECT_EQ(lost.reason, c.ending ? format_link_ending(*c.ending) : "server closed connection");
    }
}

TEST(SessionPoll, JoinsTheConfiguredChannelsAtTheFirstWelcomeOnly) {
    ScriptedSession s;
    auto welcome = s.receive(":irc.test 001 user :Welcome");
    ASSERT_TRUE(welcome);
    // The first welcome yields Registered and then one JOIN of the configured channels.
    EXPECT_EQ(welcome->events, (std::vector<ClientEvent>{event::LineReceived{":irc.test 001 user :Welcome"},
                                                         event::Registered{"user", "Welcome"},
                                                         event::LineSent{"JOIN #a,#b"}}))
        << test::describe(welcome->events);
    EXPECT_EQ(s.session.connection_status(), ConnectionStatus::Registered);
    EXPECT_TRUE(s.session.replies().welcome_received);

    // A repeated welcome sends no JOIN again.
    auto second = s.receive(":irc.test 001 user :Welcome again");
    ASSERT_TRUE(second);
    EXPECT_TRUE(lines_sent(second->events).empty());

    // Registered now: a taken nickname is only reported.
    auto in_use = s.receive(":irc.test 433 user other :Nickname is already in use");
    ASSERT_TRUE(in_use);
    EXPECT_TRUE(lines_sent(in_use->events).empty());
}

TEST(SessionPoll, AWelcomeAfterALossJoinsAgainWhatTheUserWasInWithTheConfiguredChannels) {
    ScriptedSession before;
    ASSERT_TRUE(before.receive(":irc.test 001 user :Welcome"));
    // The kept state will hold #a from the automatic join, #hand with its key, #gone that ends
    // kicked, and a private chat from bob.
    ASSERT_TRUE(before.session.execute_command(SessionCommand::Join{{{"#hand", "secret"}, {"#gone"}}}));
    for (const char* line : {":user!u@h JOIN #a", ":user!u@h JOIN #hand", ":user!u@h JOIN #gone",
                             ":op!o@h KICK #gone user :out", ":bob!b@h PRIVMSG user :hi"}) {
        ASSERT_TRUE(before.receive(line));
    }
    // release_state moves the state out of the consumed session; marking it lost is what makes the
    // next welcome count as a return.
    ClientState kept = std::move(before.session).release_state();
    mark_connection_lost(kept, "server closed connection");

    // The new session starts from the kept state but is registering again, so a 433 still gets a
    // replacement nickname.
    ScriptedSession after(test::test_network(), {.state = std::move(kept)});
    // Registering anew: a taken nickname still gets a replacement.
    auto in_use = after.receive(":irc.test 433 * user :Nickname is already in use");
    ASSERT_TRUE(in_use);
    EXPECT_EQ(lines_sent(in_use->events), std::vector<std::string>{"NICK user2"});

    auto welcome = after.receive(":irc.test 001 user2 :Welcome back");
    ASSERT_TRUE(welcome);
    // The configured #a and #b, and #hand with its key, each once; not #gone.
    EXPECT_EQ(lines_sent(welcome->events), std::vector<std::string>{"JOIN #hand,#a,#b secret"});
    const ClientState& state = after.session.client_state();
    EXPECT_FALSE(state.link_lost);
    for (const char* name : {"#a", "#hand", "#gone"}) {
        // Every kept conversation, including the kicked channel and bob's private chat, gets a
        // ConnectionBack line.
        EXPECT_EQ(find_channel(state, name)->messages.back().event, LineEvent::ConnectionBack) << name;
    }
    EXPECT_EQ(find_private(state, "bob")->messages.back().event, LineEvent::ConnectionBack);

    ASSERT_TRUE(after.receive(":user2!u@h JOIN #hand"));
    EXPECT_TRUE(find_channel(state, "#hand")->joined);
    EXPECT_EQ(find_channel(state, "#hand")->key, "secret");
}

TEST(SessionPoll, AfterAReconnectJoinsAgainOnlyChannelsAndAtTheUsersPace) {
    ScriptedSession before;
    ASSERT_TRUE(before.receive(":irc.test 001 user :Welcome"));
    // "0" is fed as a joined channel; the expected set holds only #-names, so the rejoin must
    // leave it out.
    ASSERT_TRUE(before.receive(":user!u@h JOIN 0"));
    ASSERT_TRUE(before.receive(":user!u@h JOIN #a,0"));
    std::set<std::string> expected{"#a", "#b"};
    for (int i = 0; i < 10000; ++i) {
        std::string channel = "#c" + std::to_string(100000 + i);
        ASSERT_TRUE(before.receive(":user!u@h JOIN " + channel));
        expected.insert(std::move(channel));
    }
    ClientState kept = std::move(before.session).release_state();
    mark_connection_lost(kept, "server closed connection");

    auto now = SendQueue::Clock::now();
    // The clock stays frozen and only the loop below moves it, so the pacing is checked exactly.
    ScriptedSession after(test::test_network(), {.clock = [&] { return now; }, .state = std::move(kept)});
    ASSERT_TRUE(after.receive(":irc.test 001 user :Welcome back"));
    std::vector<std::string> written = after.take_written();
    // Five lines go out at the welcome itself; the rest wait in the queue.
    EXPECT_EQ(written.size(), 5u);

    // Then one line per two seconds, never sooner, until every channel is asked for.
    for (int turn = 0; !after.session.waiting_lines().empty(); ++turn) {
        ASSERT_LT(turn, 1000);
        now += std::chrono::milliseconds(1999);
        ASSERT_TRUE(after.session.poll());
        EXPECT_TRUE(after.take_written().empty());
        now += std::chrono::milliseconds(1);
        ASSERT_TRUE(after.session.poll());
        auto sent = after.take_written();
        ASSERT_EQ(sent.size(), 1u);
        written.push_back(std::move(sent.front()));
    }
    std::set<std::string> joined;
    for (const std::string& line : written) {
        ASSERT_TRUE(line.starts_with("JOIN ") && line.ends_with("\r\n")) << line;
        EXPECT_LE(line.size(), 512u);
        std::string_view channels(line);
        // Removes the 5-byte "JOIN " and the 2-byte CR LF before the channel list is parsed.
        channels = channels.substr(5, channels.size() - 7);
        for (const JoinRequest& request : parse_join_list(channels)) {
            // Each channel may be asked for only once across all lines; #a is both configured and
            // kept.
            EXPECT_TRUE(joined.insert(request.channel).second) << request.channel << " asked for twice";
        }
    }
    EXPECT_EQ(joined, expected);
}

TEST(SessionPoll, PartingAChannelTheUserIsNotInSendsNothingUnlessAJoinIsOnItsWay) {
    ScriptedSession s;
    ASSERT_TRUE(s.receive(":irc.test 001 user :Welcome"));
    for (const char* line : {":user!u@h JOIN #kicked", ":op!o@h KICK #kicked user", ":user!u@h JOIN #again",
                             ":op!o@h KICK #again user"}) {
        ASSERT_TRUE(s.receive(line));
    }
    s.take_written();

    // #kicked was already left through the kick, so parting it writes nothing and only removes the
    // channel.
    auto closed = s.session.execute_command(SessionCommand::Part{"#kicked", std::nullopt});
    ASSERT_TRUE(closed);
    EXPECT_TRUE(closed->empty());
    EXPECT_TRUE(s.take_written().empty());
    EXPECT_EQ(find_channel(s.session.client_state(), "#kicked"), nullptr);

    // Joined again by hand and closed before the server answered: the PART follows the JOIN.
    ASSERT_TRUE(s.session.execute_command(SessionCommand::Join{{{"#again"}}}));
    ASSERT_TRUE(s.session.execute_command(SessionCommand::Part{"#again", std::nullopt}));
    // After a manual JOIN that the server has not answered yet, parting still writes the PART, and
    // it follows the JOIN.
    EXPECT_EQ(s.take_written(), (std::vector<std::string>{"JOIN #again\r\n", "PART #again\r\n"}));
}

TEST(SessionPoll, MovesTheStatusWithJoinsAndCapMessages) {
    ScriptedSession s;
    // A CAP LS before the welcome sets Negotiating.
    ASSERT_TRUE(s.receive("CAP * LS :multi-prefix"));
    EXPECT_EQ(s.session.connection_status(), ConnectionStatus::Negotiating);
    ASSERT_TRUE(s.receive(":irc.test 001 user :Welcome"));
    // Another user's join leaves the status at Registered; only the session's own join makes it
    // Joined.
    ASSERT_TRUE(s.receive(":bob!b@host JOIN #a"));
    EXPECT_EQ(s.session.connection_status(), ConnectionStatus::Registered);
    ASSERT_TRUE(s.receive(":user!u@host JOIN #a"));
    EXPECT_EQ(s.session.connection_status(), ConnectionStatus::Joined);
    // A capability taken back later changes what the server offers, not where the link stands.
    ASSERT_TRUE(s.receive("CAP user DEL :multi-prefix"));
    EXPECT_EQ(s.session.connection_status(), ConnectionStatus::Joined);
}

TEST(SessionPoll, NegotiatesCapabilitiesBeforeMappingTheLine) {
    ScriptedSession s;
    auto outcome = s.receive(":irc.test CAP * LS :server-time echo-message sasl");
    ASSERT_TRUE(outcome);
    ASSERT_GE(outcome->events.size(), 2u);
    // Right after the received line comes a request for server-time and echo-message only; sasl is
    // offered but not asked for.
    EXPECT_EQ(outcome->events[1], ClientEvent(event::LineSent{"CAP REQ :server-time echo-message"}));
    ASSERT_TRUE(s.receive(":irc.test CAP * ACK :server-time echo-message"));
    // The ACK of every requested capability ends negotiation with CAP END.
    EXPECT_EQ(s.take_written(), (std::vector<std::string>{"CAP REQ :server-time echo-message\r\n", "CAP END\r\n"}));
    EXPECT_TRUE(s.session.replies().cap.is_acknowledged("echo-message"));
}

TEST(SessionPoll, AQuitOrANickChangeNamesTheChannelsItConcernedThen) {
    ScriptedSession s;
    ASSERT_TRUE(s.receive(":irc.test 001 user :Welcome"));
    // Bob joins #b before #a, yet the events list the channels as #a, #b. Ann's presence in #a
    // shows that only bob's channels are named.
    for (const char* line : {":bob!b@host JOIN #b", ":bob!b@host JOIN #a", ":ann!a@host JOIN #a"}) {
        ASSERT_TRUE(s.receive(line));
    }
    auto renamed = s.receive(":bob!b@host NICK bobby");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->events.at(1), (ClientEvent{event::NickChanged{"bob", "bobby", {"#a", "#b"}}}));
    auto quit = s.receive(":bobby!b@host QUIT :bye");
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->events.at(1), (ClientEvent{event::UserQuit{"bobby", "bye", {"#a", "#b"}}}));
    // Gone from both now: a second quit names none.
    auto again = s.receive(":bobby!b@host QUIT :bye");
    ASSERT_TRUE(again);
    // After the quit bob belongs to no channel, so the repeated quit names none.
    EXPECT_EQ(again->events.at(1), (ClientEvent{event::UserQuit{"bobby", "bye"}}));
}

TEST(SessionPoll, StoresTheTimeTagAsTheLinesTimestamp) {
    ScriptedSession s;
    // The msgid tag is ignored; the time tag is kept verbatim as the timestamp, and a message to
    // an unknown channel still creates its entry.
    ASSERT_TRUE(s.receive("@msgid=1;time=2024-01-01T00:00:00.000Z :bob!b@host PRIVMSG #a :hi"));
    const ChannelState* channel = find_channel(s.session.client_state(), "#a");
    ASSERT_NE(channel, nullptr);
    ASSERT_EQ(channel->messages.size(), 1u);
    EXPECT_EQ(channel->messages.back().timestamp, "2024-01-01T00:00:00.000Z");
    EXPECT_EQ(channel->messages.back().sender, "bob");
}

TEST(SessionPoll, AnswersAtMostTwentyCtcpRequests) {
    auto now = SendQueue::Clock::now();
    ScriptedSession s(test::test_network(), {.clock = [&] { return now; }});
    // The literal is split because C is a hex digit: "\x01CLIENTINFO" would be read as one longer
    // escape. CLIENTINFO gets no answer.
    auto clientinfo = s.receive(":bob!b@host PRIVMSG user :\x01" "CLIENTINFO\x01");
    ASSERT_TRUE(clientinfo);
    EXPECT_TRUE(lines_sent(clientinfo->events).empty());

    std::vector<std::string> replies;
    // Twenty-one VERSION requests two seconds apart: the first twenty are answered, the last finds
    // the budget at zero.
    for (int i = 0; i < 21; ++i) {
        // Requests two seconds apart: each answer goes as it is asked for.
        now += std::chrono::seconds(2);
        auto outcome = s.receive(":bob!b@host PRIVMSG user :\x01VERSION\x01");
        ASSERT_TRUE(outcome);
        for (auto& line : lines_sent(outcome->events)) {
            replies.push_back(line);
        }
    }
    EXPECT_EQ(replies, std::vector<std::string>(20, "NOTICE bob :\x01VERSION VelorinIRC Core v2\x01"));
    EXPECT_EQ(s.session.replies().ctcp_budget, 0u);
}

TEST(SessionPoll, AnswersNoCtcpRequestWhoseSenderOrTokenTheLineCannotCarry) {
    using namespace std::string_literals;
    // The sender's nick contains CR, LF or NUL, or the PING token contains NUL, and an answer
    // would carry it into the NOTICE line. The s suffix makes std::string keep the bytes after an
    // embedded NUL, which a plain literal would cut off.
    const std::string lines[] = {
        ":bo\rb!b@host PRIVMSG user :\x01VERSION\x01",
        ":bob\r!b@host PRIVMSG #a :\x01TIME\x01",
        ":bo\nb!b@host PRIVMSG user :\x01VERSION\x01",
        ":bo\0b!b@host PRIVMSG user :\x01VERSION\x01"s,
        ":bob!b@host PRIVMSG user :\x01PING a\0b\x01"s,
    };
    ScriptedSession s;
    for (const std::string& line : lines) {
        SCOPED_TRACE(::testing::PrintToString(line));
        auto outcome = s.receive(line);
        ASSERT_TRUE(outcome) << format_client_error(outcome.error());
        EXPECT_TRUE(lines_sent(outcome->events).empty()) << test::describe(outcome->events);
        // The request itself is still told.
        EXPECT_TRUE(std::holds_alternative<event::CtcpRequest>(outcome->events.at(1))) << test::describe(outcome->events);
    }
    EXPECT_TRUE(s.take_written().empty());
    EXPECT_TRUE(s.session.waiting_lines().empty());
    // Unanswered requests leave the reply budget untouched.
    EXPECT_EQ(s.session.replies().ctcp_budget, ctcp_reply_budget);
}

TEST(SessionPoll, CtcpTrafficNeverBecomesAChatLine) {
    ScriptedSession s;
    ASSERT_TRUE(s.receive("CAP * LS :echo-message"));
    ASSERT_TRUE(s.receive("CAP * ACK :echo-message"));
    ASSERT_TRUE(s.receive(":irc.test 001 user :Welcome"));
    s.take_written();

    auto asked = s.receive(":bob!b@host PRIVMSG user :\x01VERSION\x01");
    ASSERT_TRUE(asked);
    // The answer to bob's request uses one unit of the budget.
    EXPECT_EQ(lines_sent(asked->events), std::vector<std::string>{"NOTICE bob :\x01VERSION VelorinIRC Core v2\x01"});

    // The server's echo of that answer, a request of our own coming back, and another client's answer.
    const std::string_view echoes[] = {
        ":user!u@host NOTICE bob :\x01VERSION VelorinIRC Core v2\x01",
        ":user!u@host PRIVMSG bob :\x01VERSION\x01",
        ":bob!b@host NOTICE user :\x01VERSION Other 1.0\x01",
    };
    for (std::string_view line : echoes) {
        SCOPED_TRACE(line);
        auto outcome = s.receive(line);
        ASSERT_TRUE(outcome);
        EXPECT_TRUE(lines_sent(outcome->events).empty());
        // Each of these yields only the received line and one event, with no reply and no chat
        // line; at the end no private chat exists and only one unit of the budget is spent.
        ASSERT_EQ(outcome->events.size(), 2u) << test::describe(outcome->events);
    }
    EXPECT_TRUE(s.session.client_state().private_chats.empty());
    EXPECT_EQ(s.session.replies().ctcp_budget, ctcp_reply_budget - 1);
}

TEST(SessionPoll, EndsAnEndlessCapabilityListItself) {
    struct Case {
        const char* name;
        std::size_t name_bytes;
        std::string reason;
    };
    // 8-byte names trip the limit on LS lines first; 400-byte names trip the limit on offered
    // bytes first. Each case expects its own reason text.
    const Case cases[] = {
        {"too many lines", 8, "demasiadas líneas de capacidades"},
        {"too many names", 400, "demasiadas capacidades ofrecidas"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSession s;
        std::vector<ClientEvent> ended;
        std::size_t lines = 0;
        // Every line carries "*", so the server never signals the end itself. The loop sends ten
        // lines past the line limit to show that the session ends negotiation only once.
        for (; lines < max_cap_ls_lines + 10; ++lines) {
            std::string name = std::to_string(lines);
            // Pads the line number with x's to the case's byte length, so that each name stays
            // distinct.
            name.resize(c.name_bytes, 'x');
            auto outcome = s.receive("CAP * LS * :" + name + " more-" + name);
            ASSERT_TRUE(outcome);
            for (const auto& e : outcome->events) {
                if (std::holds_alternative<event::CapNegotiationEnded>(e)) ended.push_back(e);
            }
        }
        EXPECT_EQ(ended, std::vector<ClientEvent>{event::CapNegotiationEnded{c.reason}});
        EXPECT_EQ(s.take_written(), std::vector<std::string>{"CAP END\r\n"});
        EXPECT_TRUE(s.session.replies().cap.finished);
        EXPECT_TRUE(s.session.replies().cap.acknowledged.empty());
        std::size_t kept = 0;
        for (const auto& name : s.session.replies().cap.offered) kept += name.size();
        // What is kept of the offered names stays within the byte limit, whichever limit ended the
        // negotiation.
        EXPECT_LE(kept, max_cap_offered_bytes);
    }
}

}  // namespace
}  // namespace velorin::client
