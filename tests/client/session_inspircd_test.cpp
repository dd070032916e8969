/*
 * Runs ClientSession end to end against a real IRC server that the fixture starts before each
 * test, reached over TLS, over WebSocket on TLS, or with an untrusted certificate. A plain-TCP
 * IrcTestClient plays a second user. Each test connects through join(), which registers and waits
 * until the automatic join's name list has ended. After that the session is driven only by poll()
 * and execute_command(), and every event is collected in one `seen` vector that poll_until
 * searches. Checks cover both the session's ClientState and the raw lines the second client reads
 * back from the server.
 */
#include "client/session.hpp"
#include "support/inspircd.hpp"
#include "support/test_certificates.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace velorin::client {
namespace {

using config::TransportKind;
using velorin::test::InspircdServer;
using velorin::test::IrcTestClient;

// The raw lines below spell "#velorin" out, so they must keep matching this name.
constexpr const char* channel_name = "#velorin";

// Builds a one-server network on loopback for the given transport and port. The nick serves as
// both nickname and user name, the channel is joined automatically, and four capabilities are
// asked for. Tests that look up "user" rely on the default nick.
config::NetworkConfig network_for(TransportKind kind, std::uint16_t port, std::string nick = "user") {
    config::NetworkConfig network("Local", config::IdentityConfig(nick, nick, "Velorin Tester"));
    network.servers.emplace_back("127.0.0.1", port, kind);
    network.auto_join = {channel_name};
    network.preferred_capabilities = {"server-time", "message-tags", "multi-prefix", "echo-message"};
    return network;
}

class SessionInspircdTest : public ::testing::Test {
protected:
    // The test CA is trusted first so that TLS connections to the trusted port pass verification.
    // A failed start yields a message and ends the test before any connection is tried.
    void SetUp() override {
        velorin::test::trust_test_ca();
        auto failure = server.start();
        ASSERT_FALSE(failure) << *failure;
    }

    // Polls until an event satisfies `wanted` (bounded by the number of polls);
    // every event seen is kept in `seen`.
    static const ClientEvent* poll_until(ClientSession& session, std::vector<ClientEvent>& seen,
                                         const std::function<bool(const ClientEvent&)>& wanted, int polls = 60) {
        // Each poll may bring several events. Only those added by this call are tested, so an
        // event matched by an earlier wait is never matched again, and waiting twice for the same
        // kind needs a fresh occurrence.
        for (int i = 0; i < polls; ++i) {
            auto outcome = session.poll();
            // A read error or a closed link records a failure without aborting and returns null,
            // so the caller's ASSERT on the result stops the test.
            if (!outcome || outcome->closed) {
                ADD_FAILURE() << (outcome ? "closed" : format_client_error(outcome.error()));
                return nullptr;
            }
            // The pointer returned below points into `seen` and may move on the next insert, so
            // callers only test it for null at once.
            std::size_t first_new = seen.size();
            seen.insert(seen.end(), outcome->events.begin(), outcome->events.end());
            for (std::size_t j = first_new; j < seen.size(); ++j) {
                if (wanted(seen[j])) {
                    return &seen[j];
                }
            }
        }
        // When the polls run out, the failure lists every event seen so far to show what came
        // instead.
        std::string lines;
        for (const auto& e : seen) {
            lines += "\n  " + format_client_event(e);
        }
        ADD_FAILURE() << "no such event among:" << lines;
        return nullptr;
    }

    // Matches events that hold the alternative Event and, if a predicate is given, pass it too; an
    // empty function lets the type alone decide. For example, is<event::Topic>() matches any topic
    // change.
    template <class Event>
    static std::function<bool(const ClientEvent&)> is(std::function<bool(const Event&)> also = nullptr) {
        return [also](const ClientEvent& e) {
            const auto* found = std::get_if<Event>(&e);
            return found != nullptr && (!also || also(*found));
        };
    }

    // Connects, registers and waits for the automatic join to be confirmed.
    ClientSession join(config::NetworkConfig network, std::vector<ClientEvent>& seen) {
        // EXPECT is used here because gtest's ASSERT macros only work in functions returning void,
        // so failures are recorded without leaving this function.
        auto session = ClientSession::connect(std::move(network));
        EXPECT_TRUE(session) << format_client_error(session.error());
        auto registration = session->register_connection();
        EXPECT_TRUE(registration);
        std::string nick;
        // The predicate accepts any Registered event; the server log is attached to show why
        // registration stalled if none comes.
        EXPECT_TRUE(poll_until(*session, seen, is<event::Registered>([&](const auto& e) {
                                   nick = e.nick;
                                   return true;
                               })))
            << server.log();
        // The end of the names list is the last reply to the automatic join, so the member list is
        // complete when the session is returned.
        EXPECT_TRUE(poll_until(*session, seen, is<event::NamesEnd>()));
        return std::move(*session);
    }

    // The member's prefixes in the channel, or a marker when it is no member.
    static std::string prefixes_of(const ClientSession& session, std::string_view nick) {
        // An unknown channel and a missing member both give the marker. A member with no prefixes
        // gives an empty string, so a kicked user can be told apart from a plain member.
        const ChannelState* channel = find_channel(session.client_state(), channel_name);
        const ChannelUser* member = channel ? channel->users.find(nick) : nullptr;
        return member ? member->prefixes : "<no member>";
    }

    // Connects the user and a second user "bob", both in the channel.
    ClientSession join_with_bob(IrcTestClient& bob, std::vector<ClientEvent>& seen) {
        // The session joins first, so it founds the channel and holds "@". The wait for bob's join
        // makes sure bob's later lines come after the session knows him as a member.
        ClientSession session = join(network_for(TransportKind::TlsTcp, server.tls_port()), seen);
        EXPECT_TRUE(bob.register_as("bob"));
        bob.send_line("JOIN #velorin");
        EXPECT_TRUE(poll_until(session, seen, is<event::UserJoined>([](const auto& e) { return e.nick == "bob"; })));
        return session;
    }

    // Filters mode changes by their setter, which separates the echo of the session's own MODE
    // ("user") from the ones bob sends.
    static std::function<bool(const ClientEvent&)> mode_by(std::string by) {
        return is<event::ChannelModeChanged>([by](const auto& e) { return e.by == by; });
    }

    InspircdServer server;
};

TEST_F(SessionInspircdTest, FollowsModesTopicsAndCtcpOfASecondUser) {
    IrcTestClient bob(server.plain_port());
    std::vector<ClientEvent> seen;
    ClientSession session = join_with_bob(bob, seen);
    ASSERT_EQ(prefixes_of(session, "user"), "@");

    // The server writes the last mode argument as the trailing parameter.
    ASSERT_TRUE(session.execute_command(SessionCommand::Raw{"MODE #velorin +o bob"}));
    // The server's MODE line names "user" as setter; once it is seen, bob carries "@".
    ASSERT_TRUE(poll_until(session, seen, mode_by("user")));
    EXPECT_EQ(prefixes_of(session, "bob"), "@");

    // Each change is told in the channel by a line naming who made it.
    const auto last_line = [&] { return find_channel(session.client_state(), channel_name)->messages.back(); };
    // Each step gives the line bob sends, the prefixes "user" must end with, and the text of the
    // channel line that tells it. For example, "-ov user user" removes both "@" and "+" and leaves
    // "" rather than the no-member marker.
    const struct {
        const char* line;
        const char* prefixes;
        const char* told;
    } steps[] = {
        {"MODE #velorin +v user", "@+", "+v user"},
        {"MODE #velorin -ov user user", "", "-ov user user"},
        {"MODE #velorin +ov user user", "@+", "+ov user user"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.line);
        bob.send_line(step.line);
        ASSERT_TRUE(poll_until(session, seen, mode_by("bob")));
        EXPECT_EQ(prefixes_of(session, "user"), step.prefixes);
        // The expected line borrows the actual line's timestamp, since the server-time value
        // cannot be known in advance.
        EXPECT_EQ(last_line(), new_event_line(LineEvent::Mode, "bob", step.told, last_line().timestamp));
    }

    bob.send_line("TOPIC #velorin :Set by bob");
    ASSERT_TRUE(poll_until(session, seen, is<event::Topic>()));
    EXPECT_EQ(find_channel(session.client_state(), channel_name)->topic, "Set by bob");
    EXPECT_EQ(last_line(), new_event_line(LineEvent::Topic, "bob", "Set by bob", last_line().timestamp));
    // An empty trailing parameter clears the topic: it becomes nullopt rather than an empty
    // string, while the told line carries empty text.
    bob.send_line("TOPIC #velorin :");
    ASSERT_TRUE(poll_until(session, seen, is<event::Topic>()));
    EXPECT_EQ(find_channel(session.client_state(), channel_name)->topic, std::nullopt);
    EXPECT_EQ(last_line(), new_event_line(LineEvent::Topic, "bob", "", last_line().timestamp));

    // The answer goes out, comes back through echo-message, and is no chat line.
    bob.send_line("PRIVMSG user :\x01VERSION\x01");
    // The reply event names "user" because the echo-message capability sends the session's own
    // NOTICE back.
    ASSERT_TRUE(poll_until(session, seen, is<event::CtcpReply>([](const auto& e) { return e.nick == "user"; })));
    EXPECT_TRUE(bob.read_until("NOTICE bob :\x01VERSION VelorinIRC Core v2\x01"));
    // Neither the asker nor the session's own nick gets a private chat from the CTCP exchange.
    EXPECT_EQ(find_private(session.client_state(), "bob"), nullptr);
    EXPECT_EQ(find_private(session.client_state(), "user"), nullptr);

    std::string text;
    // Pieces such as "trozo 12 ñandú " are added until at least 900 bytes exist, then resize trims
    // to exactly 900. That cannot fit one 512-byte line, so the session has to split it.
    for (int i = 0; text.size() < 900; ++i) text += "trozo " + std::to_string(i) + " ñandú ";
    text.resize(900);
    auto sent = session.execute_command(SessionCommand::ChannelMessage{channel_name, text});
    ASSERT_TRUE(sent) << format_client_error(sent.error());
    // The pieces keep to the pace, which the welcome's join has used too: the
    // session is driven until the last one has gone.
    for (int i = 0; i < 20 && !session.waiting_lines().empty(); ++i) ASSERT_TRUE(session.poll());
    EXPECT_TRUE(session.waiting_lines().empty());
    std::string received;
    int lines = 0;
    // Bob's lines are read until as many bytes as were sent have come back; each line contributes
    // the text after its first " :".
    while (received.size() < text.size()) {
        auto line = bob.read_until(" PRIVMSG #velorin :");
        ASSERT_TRUE(line) << "received so far: " << received;
        // The 2 counts the CR LF ending, so the whole line stays within the 512-byte IRC limit.
        EXPECT_LE(line->size() + 2, 512u) << *line;
        received += line->substr(line->find(" :") + 2);
        ++lines;
    }
    EXPECT_EQ(received, text);
    // At least two lines prove that the text really was split.
    EXPECT_GE(lines, 2);
}

TEST_F(SessionInspircdTest, FollowsKicksBothWaysAndPartsOfItsOwn) {
    IrcTestClient bob(server.plain_port());
    std::vector<ClientEvent> seen;
    ClientSession session = join_with_bob(bob, seen);

    // The session is operator as founder, so its raw KICK is accepted and bob leaves the member
    // list.
    ASSERT_TRUE(session.execute_command(SessionCommand::Raw{"KICK #velorin bob :out"}));
    ASSERT_TRUE(poll_until(session, seen, is<event::UserKicked>([](const auto& e) { return e.nick == "bob"; })));
    EXPECT_EQ(prefixes_of(session, "bob"), "<no member>");
    EXPECT_EQ(prefixes_of(session, "user"), "@");

    bob.send_line("JOIN #velorin");
    ASSERT_TRUE(poll_until(session, seen, is<event::UserJoined>([](const auto& e) { return e.nick == "bob"; })));
    // Bob is made operator so that the server accepts his KICK of the session.
    ASSERT_TRUE(session.execute_command(SessionCommand::Raw{"MODE #velorin +o bob"}));
    ASSERT_TRUE(poll_until(session, seen, mode_by("user")));
    bob.send_line("KICK #velorin user :bye");
    ASSERT_TRUE(poll_until(session, seen, is<event::UserKicked>([](const auto& e) { return e.nick == "user"; })));
    // The channel stays, not joined, its last line telling who did it and why.
    const ChannelState* kicked = find_channel(session.client_state(), channel_name);
    ASSERT_NE(kicked, nullptr);
    EXPECT_FALSE(kicked->joined);
    EXPECT_TRUE(kicked->users.empty());
    // A copy is taken so the checks hold even if later polls grow the message list.
    const MessageEntry told = kicked->messages.back();
    EXPECT_EQ(told.event, LineEvent::OwnKick);
    EXPECT_EQ(told.sender, "bob");
    EXPECT_EQ(told.text, "bye");
    // This count is used after rejoining to show the old history was kept and extended.
    const std::size_t lines_before = kicked->messages.size();

    // Back in, with the history; then out by its own PART, which the server writes as "PART :#velorin".
    ASSERT_TRUE(session.execute_command(SessionCommand::Join{{{channel_name}}}));
    ASSERT_TRUE(poll_until(session, seen, is<event::NamesEnd>()));
    // Bob's operator status shows through the fresh names list after the rejoin.
    EXPECT_EQ(prefixes_of(session, "bob"), "@");
    EXPECT_TRUE(find_channel(session.client_state(), channel_name)->joined);
    EXPECT_GT(find_channel(session.client_state(), channel_name)->messages.size(), lines_before);
    // No part reason is given.
    ASSERT_TRUE(session.execute_command(SessionCommand::Part{channel_name, std::nullopt}));
    ASSERT_TRUE(poll_until(session, seen, is<event::UserParted>([](const auto& e) { return e.nick == "user"; })));
    // Unlike a kick, the session's own part removes the channel entirely. The empty-name lookup
    // checks that the channel given as a trailing parameter was not stored under "".
    EXPECT_EQ(find_channel(session.client_state(), channel_name), nullptr);
    EXPECT_EQ(find_channel(session.client_state(), ""), nullptr);
    EXPECT_TRUE(session.client_state().channels.empty());
}

TEST_F(SessionInspircdTest, JoinsAListOfSixtyChannelsInLinesOfAtMost512Bytes) {
    std::vector<ClientEvent> seen;
    ClientSession session = join(network_for(TransportKind::TlsTcp, server.tls_port()), seen);
    std::vector<JoinRequest> channels;
    // Each name is 25 or 26 bytes: 10×25 + 50×26 = 1550, plus 59 commas and "JOIN " gives 1614
    // bytes. That needs at least four lines under the 512-byte limit.
    for (int i = 0; i < 60; ++i) channels.push_back({"#velorin-listed-channel-" + std::to_string(i)});

    auto sent = session.execute_command(SessionCommand::Join{channels});
    ASSERT_TRUE(sent) << format_client_error(sent.error());
    std::size_t lines = 0;
    // Every event the command returns must be a JOIN line that fits the limit.
    for (const ClientEvent& event : *sent) {
        const auto* line = std::get_if<event::LineSent>(&event);
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->line.starts_with("JOIN ")) << line->line;
        EXPECT_LE(line->line.size() + 2, 512u) << line->line;
        ++lines;
    }
    EXPECT_GT(lines, 1u);

    // The server takes every one: the user ends up in all sixty.
    const auto all_joined = [&] {
        return std::all_of(channels.begin(), channels.end(), [&](const JoinRequest& r) {
            const ChannelState* channel = find_channel(session.client_state(), r.channel);
            return channel && channel->joined && channel->has_user("user");
        });
    };
    // Up to 2000 polls let the queued JOIN lines go out and the server's replies arrive, and the
    // loop stops as soon as all sixty are confirmed.
    for (int polls = 0; polls < 2000 && !all_joined(); ++polls) {
        auto outcome = session.poll();
        ASSERT_TRUE(outcome && !outcome->closed) << server.log();
    }
    EXPECT_TRUE(all_joined());
    // Each confirmed join clears its pending entry, so none may remain.
    EXPECT_TRUE(session.client_state().pending_joins.empty());
}

TEST_F(SessionInspircdTest, RunsAConnectionOverTls) {
    std::vector<ClientEvent> seen;
    ClientSession session = join(network_for(TransportKind::TlsTcp, server.tls_port()), seen);
    EXPECT_EQ(session.connection_status(), ConnectionStatus::Joined);

    // The server's PING before the welcome was answered, or there would be no welcome.
    auto ping = std::find_if(seen.begin(), seen.end(), is<event::Ping>());
    ASSERT_NE(ping, seen.end());
    EXPECT_EQ(*(ping + 1), ClientEvent(event::LineSent{"PONG :" + std::get<event::Ping>(*ping).token}));

    // The server acknowledged exactly the four preferred capabilities. The set's comparator
    // matches that of cap.acknowledged so the two compare directly.
    EXPECT_EQ(session.replies().cap.acknowledged,
              (std::set<std::string, std::less<>>{"echo-message", "message-tags", "multi-prefix", "server-time"}));
    EXPECT_TRUE(session.replies().cap.finished);

    // The channel's founder holds operator status, shown by its prefix.
    const ChannelState* channel = find_channel(session.client_state(), channel_name);
    ASSERT_NE(channel, nullptr);
    const ChannelUser* own = channel->users.find("user");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->prefixes, "@");

    // Asking for the topic gives the reply that sets it.
    ASSERT_TRUE(session.execute_command(SessionCommand::Raw{"TOPIC #velorin :Tests under way"}));
    ASSERT_TRUE(poll_until(session, seen, is<event::Topic>()));
    // A TOPIC with no text is a query. The second wait needs a new Topic event, which only the
    // server's reply to that query can give.
    ASSERT_TRUE(session.execute_command(SessionCommand::Raw{"TOPIC #velorin"}));
    ASSERT_TRUE(poll_until(session, seen, is<event::Topic>()));
    EXPECT_EQ(find_channel(session.client_state(), channel_name)->topic, "Tests under way");

    IrcTestClient bob(server.plain_port());
    ASSERT_TRUE(bob.register_as("bob"));
    bob.send_line("JOIN #velorin");
    ASSERT_TRUE(poll_until(session, seen, is<event::UserJoined>([](const auto& e) { return e.nick == "bob"; })));
    bob.send_line("PRIVMSG #velorin :hello from bob");
    ASSERT_TRUE(poll_until(session, seen, is<event::ChannelMessage>([](const auto& e) { return e.nick == "bob"; })));
    const MessageEntry& line = find_channel(session.client_state(), channel_name)->messages.back();
    EXPECT_EQ(line.text, "hello from bob");
    // server-time: an ISO 8601 time tag, stored as received.
    EXPECT_EQ(line.timestamp.size(), 24u) << line.timestamp;
    EXPECT_EQ(line.timestamp.back(), 'Z');

    bob.send_line("PRIVMSG user :\x01VERSION\x01");
    ASSERT_TRUE(poll_until(session, seen, is<event::CtcpRequest>()));
    EXPECT_TRUE(bob.read_until("NOTICE bob :\x01VERSION VelorinIRC Core v2\x01"));

    // With echo-message the server returns the user's own line.
    auto sent = session.execute_command(SessionCommand::ChannelMessage{channel_name, "hello from user"});
    ASSERT_TRUE(sent);
    // The command itself yields a single event; the session's own chat line only shows up later
    // through the server's echo, which the wait below looks for.
    EXPECT_EQ(sent->size(), 1u);
    EXPECT_TRUE(bob.read_until("PRIVMSG #velorin :hello from user"));
    ASSERT_TRUE(poll_until(session, seen, is<event::ChannelMessage>([](const auto& e) { return e.nick == "user"; })));

    // Quitting moves the status to Disconnecting, and polling continues until the server closes
    // the link, which ends in Disconnected.
    auto quit = session.quit("bye");
    ASSERT_TRUE(quit);
    EXPECT_EQ(session.connection_status(), ConnectionStatus::Disconnecting);
    bool closed = false;
    for (int i = 0; i < 20 && !closed; ++i) {
        auto outcome = session.poll();
        ASSERT_TRUE(outcome) << format_client_error(outcome.error());
        closed = outcome->closed;
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(session.connection_status(), ConnectionStatus::Disconnected);
    // Bob sees the quit under the session's prefix, with the given reason.
    auto seen_quit = bob.read_until(":user!");
    ASSERT_TRUE(seen_quit);
    EXPECT_NE(seen_quit->find("QUIT :"), std::string::npos) << *seen_quit;
    EXPECT_NE(seen_quit->find("bye"), std::string::npos) << *seen_quit;
}

TEST_F(SessionInspircdTest, FallsBackToAnotherNicknameWhenItsOwnIsTaken) {
    IrcTestClient holder(server.plain_port());
    // The holder takes "user" first, so the session's NICK is refused and it falls back to
    // "user2".
    ASSERT_TRUE(holder.register_as("user"));
    std::vector<ClientEvent> seen;
    ClientSession session = join(network_for(TransportKind::TlsTcp, server.tls_port()), seen);
    EXPECT_NE(std::find(seen.begin(), seen.end(), ClientEvent(event::LineSent{"NICK user2"})), seen.end());
    EXPECT_EQ(session.client_state().nick, "user2");
    EXPECT_EQ(session.current_nick(), "user2");
}

TEST_F(SessionInspircdTest, AKillByAnOperatorIsToldWithItsReason) {
    IrcTestClient bob(server.plain_port());
    std::vector<ClientEvent> seen;
    ClientSession session = join_with_bob(bob, seen);
    ASSERT_TRUE(bob.send_line(std::string("OPER ") + InspircdServer::oper_name + " " + InspircdServer::oper_password));
    // Bob waits for the 381 numeric that grants operator status before sending KILL.
    ASSERT_TRUE(bob.read_until(" 381 "));
    ASSERT_TRUE(bob.send_line("KILL user :flooding the channel"));

    // The server then closes the link, which ends without an error or with one.
    bool ended = false;
    // Either a read error or a clean close counts as the end of the link.
    for (int i = 0; i < 40 && !ended; ++i) {
        auto outcome = session.poll();
        ended = !outcome || outcome->closed;
    }
    ASSERT_TRUE(ended);
    // The fallback reason is used only when the server said nothing of the ending; here the KILL
    // line supplies the cause, its author and its text.
    const event::Disconnected lost = session.lost_link("server closed connection");
    ASSERT_TRUE(lost.ending) << *lost.reason;
    EXPECT_EQ(lost.ending->cause, LinkEnding::Cause::Killed);
    EXPECT_EQ(lost.ending->by, "bob");
    EXPECT_NE(lost.ending->text.find("flooding the channel"), std::string::npos) << lost.ending->text;
    // A kill is no refusal: the client connects again.
    EXPECT_FALSE(lost.final());
}

TEST_F(SessionInspircdTest, WritesACommandOverWssWhileTheServerIsSilent) {
    IrcTestClient bob(server.plain_port());
    ASSERT_TRUE(bob.register_as("bob"));
    ASSERT_TRUE(bob.send_line("JOIN #velorin"));
    // Bob's own end-of-names reply shows he is in the channel before the session connects.
    ASSERT_TRUE(bob.read_until("366 bob #velorin"));

    std::vector<ClientEvent> seen;
    ClientSession session = join(network_for(TransportKind::SecureWebSocket, server.wss_port()), seen);
    EXPECT_EQ(session.connection_status(), ConnectionStatus::Joined);
    // Nothing more is coming: the poll must give the caller its turn.
    auto quiet = session.poll();
    // A poll with nothing to read must return rather than block; otherwise the command below would
    // never be sent.
    ASSERT_TRUE(quiet);
    auto sent = session.execute_command(SessionCommand::ChannelMessage{channel_name, "over websocket"});
    ASSERT_TRUE(sent) << format_client_error(sent.error());
    EXPECT_TRUE(bob.read_until("PRIVMSG #velorin :over websocket", std::chrono::seconds(5)));
}

TEST_F(SessionInspircdTest, RefusesAnUntrustedCertificateUnlessVerificationIsOff) {
    config::NetworkConfig network = network_for(TransportKind::TlsTcp, server.untrusted_tls_port());
    auto refused = ClientSession::connect(network);
    ASSERT_FALSE(refused);
    const auto* error = std::get_if<ClientError::Transport>(&refused.error().value);
    ASSERT_NE(error, nullptr);
    // The failure is classed as a TLS handshake error inside the transport error, and its
    // formatted text starts with both labels.
    EXPECT_EQ(error->error.kind, transport::TransportError::Kind::TlsHandshake);
    EXPECT_TRUE(format_client_error(refused.error()).starts_with("transport error: tls handshake error: "));

    // With verification off for the same server, connecting, registering and joining all succeed.
    network.servers[0].tls.verify_certificates = false;
    std::vector<ClientEvent> seen;
    ClientSession session = join(network, seen);
    EXPECT_EQ(session.connection_status(), ConnectionStatus::Joined);
}

}  // namespace
}  // namespace velorin::client
