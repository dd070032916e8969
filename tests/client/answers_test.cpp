// What the server answers to the user's requests, through the session as it
// reads them: which buffer each answer is told in, join refusals that end a
// join, the server's own notices, STATUSMSG targets and a capability taken back.

#include "client/events/mapper.hpp"
#include "client/replies.hpp"
#include "client/session.hpp"
#include "session_script.hpp"

#include <gtest/gtest.h>

namespace velorin::client {
namespace {

using test::ScriptedSession;
using C = SessionCommand;

// A user registered as "user", in #room, talking with bob; a join of #asked on its way.
ScriptedSession registered() {
    ScriptedSession s;
    EXPECT_TRUE(s.receive(":irc.test 001 user :Welcome"));
    EXPECT_TRUE(s.receive(":irc.test 005 user STATUSMSG=@+ :are supported"));
    EXPECT_TRUE(s.receive(":user!u@h JOIN #room"));
    EXPECT_TRUE(s.receive(":bob!u@h PRIVMSG user :hi"));
    EXPECT_TRUE(s.session.execute_command(C::Join{{JoinRequest{"#asked"}}}));
    s.take_written();
    return s;
}

// The last event of the line, the one the mapper made of it.
ClientEvent told(ScriptedSession& s, std::string_view line) {
    auto polled = s.receive(line);
    EXPECT_TRUE(polled);
    return polled && !polled->events.empty() ? polled->events.back() : ClientEvent{event::Raw{"<none>"}};
}

// Where the answer is told: the buffer the client state told it in, or
// nothing when the window is to tell it where the user is.
std::optional<std::string> told_in(const ClientEvent& event) {
    if (const auto* error = std::get_if<event::ServerError>(&event)) return error->told_in;
    if (const auto* away = std::get_if<event::UserAway>(&event)) return away->told_in;
    if (const auto* refused = std::get_if<event::JoinFailed>(&event)) {
        return refused->told_in_channel ? std::optional(refused->channel) : std::nullopt;
    }
    ADD_FAILURE() << format_client_event(event);
    return std::nullopt;
}

struct WhereCase {
    std::string_view line;
    // The channel or conversation it is told in; absent: where the user is.
    std::optional<std::string> where;
};

// The numerics, and where each is told.
const WhereCase where_cases[] = {
    {":irc.test 401 user bob :No such nick/channel", "bob"},
    {":irc.test 401 user ghost :No such nick/channel", std::nullopt},
    {":irc.test 406 user BOB :There was no such nickname", "bob"},
    {":irc.test 301 user bob :Gone fishing", "bob"},
    {":irc.test 404 user #room :Cannot send to channel", "#room"},
    {":irc.test 404 user #ROOM-001 :Cannot send to channel", std::nullopt},
    {":irc.test 442 user #Room :You're not on that channel", "#room"},
    {":irc.test 482 user #room :You're not channel operator", "#room"},
    {":irc.test 403 user #room :No such channel", "#room"},
    {":irc.test 403 user #gone :No such channel", std::nullopt},
    {":irc.test 421 user FOO :Unknown command", std::nullopt},
    {":irc.test 461 user KICK :Not enough parameters", std::nullopt},
    {":irc.test 472 user bob :is not a recognised channel mode", std::nullopt},
    {":irc.test 481 user :Permission Denied", std::nullopt},
    {":irc.test 501 user :Unknown MODE flag", std::nullopt},
    {":irc.test 475 user #room :Cannot join channel (incorrect channel key)", "#room"},
    {":irc.test 473 user #closed :Cannot join channel (invite only)", std::nullopt},
};

TEST(ServerAnswers, AreToldInTheBufferTheyNameWhenTheStateHasIt) {
    for (const WhereCase& c : where_cases) {
        SCOPED_TRACE(c.line);
        ScriptedSession s = registered();
        const ClientEvent event = told(s, c.line);
        if (std::holds_alternative<event::UnknownCommand>(event)) {
            EXPECT_FALSE(c.where);
            continue;
        }
        EXPECT_EQ(told_in(event), c.where);
        if (!c.where) continue;
        const MessageHistory& lines = is_channel_name(*c.where) ? find_channel(s.session.client_state(), *c.where)->messages
                                                                 : find_private(s.session.client_state(), *c.where)->messages;
        // The server's own words, last in the buffer, after what came before.
        EXPECT_EQ(lines.back().kind, LineKind::Event);
        EXPECT_NE(c.line.find(lines.back().text), std::string_view::npos) << lines.back().text;
    }
}

TEST(ServerAnswers, NeverOpenAConversationNamedAfterAChannel) {
    ScriptedSession s = registered();
    // Without echo-message: to a channel the user is in, the line shows at once, there.
    ASSERT_TRUE(s.session.execute_command(C::PrivateMessage{"#room", "in the room"}));
    EXPECT_EQ(find_channel(s.session.client_state(), "#room")->messages.back().kind, LineKind::Own);
    // To one the user is not in, nothing shows as sent, and no conversation opens.
    auto sent = s.session.execute_command(C::PrivateMessage{"#room-001", "hello?"});
    ASSERT_TRUE(sent);
    EXPECT_EQ(*sent, std::vector<ClientEvent>{event::LineSent{"PRIVMSG #room-001 :hello?"}}) << test::describe(*sent);
    EXPECT_EQ(find_private(s.session.client_state(), "#room-001"), nullptr);
    EXPECT_EQ(find_channel(s.session.client_state(), "#room-001"), nullptr);
    // The refusal is for the window to tell where the user is.
    const ClientEvent refused = told(s, ":irc.test 404 user #room-001 :Cannot send to channel (no external messages)");
    EXPECT_EQ(told_in(refused), std::nullopt);
    EXPECT_EQ(find_private(s.session.client_state(), "#room-001"), nullptr);
}

TEST(JoinRefusals, EndTheJoinSoItIsNotAskedAgain) {
    for (std::string_view code : {"471", "473", "474", "475", "485", "479", "476", "405", "437", "403"}) {
        SCOPED_TRACE(code);
        ScriptedSession s = registered();
        ASSERT_TRUE(join_asked(s.session.client_state(), "#asked"));
        const ClientEvent event = told(s, ":irc.test " + std::string(code) + " user #Asked :refused");
        const auto* refused = std::get_if<event::JoinFailed>(&event);
        ASSERT_NE(refused, nullptr) << format_client_event(event);
        EXPECT_EQ(refused->message, "refused");
        EXPECT_FALSE(refused->told_in_channel);
        EXPECT_FALSE(join_asked(s.session.client_state(), "#asked"));
        for (const JoinRequest& again : automatic_joins(test::test_network(), s.session.client_state())) {
            EXPECT_NE(again.channel, "#asked");
        }
    }
}

TEST(JoinRefusals, AChannelWithHistoryStaysNotJoinedWithTheReasonLast) {
    ScriptedSession before = registered();
    ASSERT_TRUE(before.receive(":bob!u@h PRIVMSG #room :before the restart"));
    ClientState kept = std::move(before.session).release_state();
    mark_connection_lost(kept, "server closed connection");
    ASSERT_TRUE(channels_to_rejoin(kept).size() >= 1);
    // The next connection carries the state on; its rejoin is refused.
    ScriptedSession s(test::test_network(), SessionSetup{.state = std::move(kept)});
    const ClientEvent event = told(s, ":irc.test 474 user #room :Cannot join channel (you're banned)");
    ASSERT_TRUE(std::holds_alternative<event::JoinFailed>(event));
    EXPECT_TRUE(std::get<event::JoinFailed>(event).told_in_channel);
    const ChannelState* room = find_channel(s.session.client_state(), "#room");
    ASSERT_NE(room, nullptr);
    EXPECT_FALSE(room->joined);
    EXPECT_FALSE(room->rejoin);
    EXPECT_EQ(room->messages.back().event, LineEvent::JoinRefused);
    EXPECT_EQ(room->messages.back().text, "Cannot join channel (you're banned)");
    for (const JoinRequest& again : channels_to_rejoin(s.session.client_state())) EXPECT_NE(again.channel, "#room");
}

TEST(ServerNotices, OpenNoConversation) {
    ScriptedSession s = registered();
    const ClientEvent event = told(s, ":irc.test NOTICE user :*** Maintenance at noon");
    EXPECT_EQ(event, ClientEvent(event::ServerNotice{"irc.test", "*** Maintenance at noon"}));
    EXPECT_EQ(find_private(s.session.client_state(), "irc.test"), nullptr);
    // A person's notice is still theirs.
    (void)told(s, ":NickServ!s@services NOTICE user :identify");
    EXPECT_NE(find_private(s.session.client_state(), "NickServ"), nullptr);
}

TEST(StatusMessages, BelongToTheirChannel) {
    ScriptedSession s = registered();
    EXPECT_EQ(told(s, ":op!u@h PRIVMSG @#room :ops only"), ClientEvent(event::ChannelMessage{"#room", "op", "ops only"}));
    EXPECT_EQ(told(s, ":op!u@h NOTICE +#room :voiced"), ClientEvent(event::ChannelNotice{"#room", "op", "voiced"}));
    EXPECT_EQ(told(s, ":op!u@h PRIVMSG @#room :\x01" "ACTION waves\x01"),
              ClientEvent(event::ChannelAction{"#room", "op", "waves"}));
    EXPECT_EQ(find_private(s.session.client_state(), "op"), nullptr);
    EXPECT_EQ(find_channel(s.session.client_state(), "+#room"), nullptr);
    EXPECT_EQ(find_channel(s.session.client_state(), "#room")->messages.back().text, "waves");
    // A symbol the server did not announce is no status target.
    EXPECT_EQ(told(s, ":op!u@h PRIVMSG %#room :half"), ClientEvent(event::PrivateMessage{"op", "half", "%#room"}));
}

TEST(EchoMessage, TheLocalEchoTakesOverWhenTheServerTakesTheCapabilityBack) {
    ScriptedSession s;
    ASSERT_TRUE(s.receive("CAP * LS :echo-message"));
    ASSERT_TRUE(s.receive("CAP * ACK :echo-message"));
    ASSERT_TRUE(s.receive(":irc.test 001 user :Welcome"));
    auto echoed = s.session.execute_command(C::ChannelMessage{"#a", "first"});
    ASSERT_TRUE(echoed);
    EXPECT_EQ(echoed->size(), 1u) << test::describe(*echoed);

    ASSERT_TRUE(s.receive(":irc.test CAP user DEL :echo-message"));
    EXPECT_FALSE(s.session.replies().cap.is_acknowledged("echo-message"));
    auto local = s.session.execute_command(C::ChannelMessage{"#a", "second"});
    ASSERT_TRUE(local);
    EXPECT_EQ(local->back(), ClientEvent(event::ChannelMessage{"#a", "user", "second"})) << test::describe(*local);
    EXPECT_EQ(find_channel(s.session.client_state(), "#a")->messages.back().kind, LineKind::Own);
}

}  // namespace
}  // namespace velorin::client
