/*
 * Tests replies_to, which decides what the client sends back for each incoming line and on which
 * lane: now, in turn or paced. Answering plays the session's part. It parses and maps a line,
 * applies non-raw events to a ClientState, then calls replies_to with the kept ReplyState, so
 * earlier lines in a case shape the answer to the last. Further tests cover nickname retries
 * running out, the CTCP budget, joins after a lost connection, automatic_joins, and giving up on
 * an endless CAP LS.
 */
#include "client/replies.hpp"

#include "client/events/mapper.hpp"
#include "protocol/parser.hpp"
#include "session_script.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace velorin::client {
namespace {

// A moment no test could mistake for the clock's.
const std::chrono::system_clock::time_point moment{std::chrono::seconds(1700000000)};

// The session's side of the answers, without a session: each line is mapped
// and applied to the state as the session does, then answered.
struct Answering {
    // The expected lines below follow from these settings: nickname user, and #a and #b joined on
    // welcome.
    config::NetworkConfig network = test::test_network();
    ClientState state = new_client_state();
    // Carries CAP negotiation, nickname attempts, the CTCP budget and whether a welcome came, from
    // one line to the next.
    ReplyState kept{.cap = CapNegotiation(network.preferred_capabilities)};

    LineReplies answer(std::string_view line) {
        const protocol::IrcMessage message = protocol::parse_line(line).value();
        const ClientEvent event = map_message(message);
        // The state is updated before replies_to runs, so a welcome's nickname is already known
        // when the answer to a later line checks for our own echoes.
        if (!std::holds_alternative<event::Raw>(event)) apply_event(state, event, std::nullopt);
        // The fixed moment stands in for the clock, which is why CTCP TIME answers 1700000000.
        return replies_to(kept, {network, state, moment}, message, protocol::classify_command(message.command), event);
    }

    // The replies as "now: LINE", "in turn: LINE" or "paced: LINE", without CR LF.
    std::vector<std::string> sent(std::string_view line) {
        std::vector<std::string> lines;
        for (const Reply& reply : answer(line).replies) {
            std::string wire = protocol::to_wire_line(reply.line).value();
            // Drops the trailing CR LF.
            wire.resize(wire.size() - 2);
            const char* lane = reply.lane == ReplyLane::Immediate  ? "now: "
                               : reply.lane == ReplyLane::UserPace ? "in turn: "
                                                                   : "paced: ";
            lines.push_back(lane + wire);
        }
        return lines;
    }
};

struct ReplyCase {
    std::string_view name;
    // Handled first; their answers are not looked at.
    std::vector<std::string_view> before;
    std::string_view line;
    std::vector<std::string> sent;
};

// CAP LS with * before the list is a continuation and waits. The final REQ names only wanted
// capabilities seen on any line, in preference order. Nickname errors during registration try
// user2, then user3, but after 001 nothing is sent. CTCP answers go as paced NOTICEs to the
// sender, even for a channel CTCP, and lines from our own nickname get none. Only the first 001
// sends the joins.
const ReplyCase reply_cases[] = {
    {"PING with a trailing token", {}, "PING :abc def", {"now: PONG :abc def"}},
    {"PING with a middle token", {}, "PING abc", {"now: PONG :abc"}},
    {"bare PING", {}, "PING", {}},
    {"CAP LS announcing more lines", {}, "CAP * LS * :multi-prefix sasl=PLAIN", {}},
    {"CAP LS, last line",
     {"CAP * LS * :multi-prefix sasl=PLAIN"},
     "CAP * LS :echo-message server-time",
     {"now: CAP REQ :server-time multi-prefix echo-message"}},
    {"CAP LS offering nothing wanted", {}, "CAP * LS :away-notify", {"now: CAP END"}},
    {"CAP ACK", {"CAP * LS :server-time"}, "CAP * ACK :server-time", {"now: CAP END"}},
    {"CAP NAK", {"CAP * LS :server-time"}, "CAP * NAK :server-time", {"now: CAP END"}},
    {"CAP after the end", {"CAP * LS :away-notify"}, "CAP * ACK :server-time", {}},
    {"nickname taken while registering", {}, ":irc.test 433 * user :Nickname is already in use", {"now: NICK user2"}},
    {"nickname taken again",
     {":irc.test 433 * user :Nickname is already in use"},
     ":irc.test 433 * user2 :Nickname is already in use",
     {"now: NICK user3"}},
    {"erroneous nickname while registering", {}, ":irc.test 432 * 9user :Erroneous Nickname", {"now: NICK user2"}},
    {"erroneous after taken",
     {":irc.test 433 * user :Nickname is already in use"},
     ":irc.test 432 * user2 :Erroneous Nickname",
     {"now: NICK user3"}},
    {"erroneous nickname once registered",
     {":irc.test 001 user :Welcome"},
     ":irc.test 432 user 9x :Erroneous Nickname",
     {}},
    {"nickname taken once registered",
     {":irc.test 001 user :Welcome"},
     ":irc.test 433 user other :Nickname is already in use",
     {}},
    {"CTCP VERSION", {}, ":bob!b@h PRIVMSG user :\x01VERSION\x01", {"paced: NOTICE bob :\x01VERSION VelorinIRC Core v2\x01"}},
    {"CTCP PING", {}, ":bob!b@h PRIVMSG user :\x01PING 12345\x01", {"paced: NOTICE bob :\x01PING 12345\x01"}},
    {"CTCP TIME tells the given moment", {}, ":bob!b@h PRIVMSG user :\x01TIME\x01", {"paced: NOTICE bob :\x01TIME 1700000000\x01"}},
    {"CTCP without an answer", {}, ":bob!b@h PRIVMSG user :\x01" "CLIENTINFO\x01", {}},
    {"CTCP to a channel is answered to the sender",
     {},
     ":bob!b@h PRIVMSG #a :\x01VERSION\x01",
     {"paced: NOTICE bob :\x01VERSION VelorinIRC Core v2\x01"}},
    {"our own CTCP echoed back", {}, ":user!u@h PRIVMSG bob :\x01VERSION\x01", {}},
    {"our own CTCP under the nickname the server gave",
     {":irc.test 433 * user :Nickname is already in use", ":irc.test 001 user2 :Welcome"},
     ":user2!u@h PRIVMSG bob :\x01VERSION\x01",
     {}},
    {"CTCP answer from another client", {}, ":bob!b@h NOTICE user :\x01VERSION Other 1.0\x01", {}},
    {"first welcome", {}, ":irc.test 001 user :Welcome", {"in turn: JOIN #a,#b"}},
    {"second welcome", {":irc.test 001 user :Welcome"}, ":irc.test 001 user :Welcome again", {}},
    {"ordinary message", {}, ":bob!b@h PRIVMSG #a :hola", {}},
    {"ordinary notice", {}, ":bob!b@h NOTICE user :hola", {}},
    {"line the mapper does not know", {}, "FOOBAR some thing", {}},
};

TEST(RepliesTo, AnswersEachLineOnItsLane) {
    for (const ReplyCase& c : reply_cases) {
        SCOPED_TRACE(c.name);
        Answering answering;
        // Answers to the earlier lines are thrown away; those lines only build state.
        for (std::string_view line : c.before) (void)answering.answer(line);
        EXPECT_EQ(answering.sent(c.line), c.sent);
    }
}

TEST(RepliesTo, CountsWhatItSpendsAndLeavesTheClientStateToTheCaller) {
    Answering answering;
    answering.network.identity.alternate_nicknames = {"alt"};
    // The configured alternate is tried first, then the numbered forms continue from user3.
    for (std::string_view expected : {"now: NICK alt", "now: NICK user3", "now: NICK user4", "now: NICK user5"}) {
        EXPECT_EQ(answering.sent(":irc.test 433 * user :in use"), std::vector<std::string>{std::string(expected)});
    }
    // None left: the attempt ends, naming what was tried; once.
    const LineReplies last = answering.answer(":irc.test 432 * user5 :Erroneous Nickname");
    // Every nickname tried, in order, joined by a comma and a space; a 432 ends the attempt just
    // as a 433 would.
    EXPECT_EQ(last.nicknames_refused, "user, alt, user3, user4, user5");
    ASSERT_EQ(last.replies.size(), 1u);
    // With no names left, a QUIT with no message goes out immediately.
    EXPECT_EQ(last.replies.front(), (Reply{protocol::build_quit(std::nullopt), ReplyLane::Immediate}));
    // After giving up, a further collision is not answered, and the count stays at five.
    EXPECT_TRUE(answering.sent(":irc.test 433 * user :in use").empty());
    EXPECT_EQ(answering.kept.nick_attempts, 5u);

    // Only answered requests spend the budget.
    answering.kept.ctcp_budget = 1;
    // FINGER gets no answer, so the budget stays at 1. The VERSION answer spends it, and the next
    // VERSION is silent.
    EXPECT_TRUE(answering.sent(":bob!b@h PRIVMSG user :\x01" "FINGER\x01").empty());
    EXPECT_EQ(answering.kept.ctcp_budget, 1u);
    EXPECT_EQ(answering.sent(":bob!b@h PRIVMSG user :\x01VERSION\x01").size(), 1u);
    EXPECT_TRUE(answering.sent(":bob!b@h PRIVMSG user :\x01VERSION\x01").empty());
    EXPECT_EQ(answering.kept.ctcp_budget, 0u);
}

TEST(RepliesTo, TheWelcomeAfterALossNamesTheJoinsForTheCallerToNote) {
    Answering answering;
    (void)answering.answer(":irc.test 001 user :Welcome");
    note_join_request(answering.state, {"#kept", "sesame"});
    (void)answering.answer(":user!u@h JOIN #kept");
    mark_connection_lost(answering.state, "server closed connection");

    // A new connection, with a configured channel of its own and a keyed one.
    answering.kept = ReplyState{.cap = CapNegotiation(answering.network.preferred_capabilities)};
    answering.network.auto_join = {"#a", "#new key"};
    const LineReplies welcome = answering.answer(":irc.test 001 user :Welcome back");
    ASSERT_EQ(welcome.replies.size(), 1u);
    // The wire line puts keyed channels first, #new and #kept, with their keys in the same order,
    // while welcome_joins keeps configured channels before remembered ones.
    EXPECT_EQ(protocol::to_wire_line(welcome.replies[0].line).value(), "JOIN #new,#kept,#a key,sesame\r\n");
    EXPECT_EQ(welcome.welcome_joins, (std::vector<JoinRequest>{{"#a"}, {"#new", "key"}, {"#kept", "sesame"}}));
    EXPECT_TRUE(answering.kept.welcome_received);
    // Noting them is the caller's: the state still waits for nothing.
    EXPECT_TRUE(answering.state.pending_joins.empty());
}

TEST(AutomaticJoins, JoinsAgainOnlyChannelsWhoseLineCanBeWritten) {
    Answering answering;
    (void)answering.answer(":irc.test 001 user :Welcome");
    // Joins a server forced on us, and one ordinary channel with a key and one whose key cannot be sent.
    for (const char* line : {":user!u@h JOIN 0", ":user!u@h JOIN #a,0", ":user!u@h JOIN &local", ":user!u@h JOIN #be\al",
                             ":user!u@h JOIN #c\rr", ":user!u@h JOIN #ok", ":op!o@h MODE #ok +k sesame",
                             ":user!u@h JOIN #bad", ":op!o@h MODE #bad +k k\rJOIN"}) {
        (void)answering.answer(line);
    }
    // A pending request for 0 is noted, and it must not be joined again either.
    note_join_request(answering.state, {"0"});
    mark_connection_lost(answering.state, "server closed connection");
    answering.network.auto_join = {"#conf"};
    // Configured channels come first, then remembered ones with their keys. Left out are 0, #a,0,
    // names with a bell or CR, #bad whose key holds a CR, and the pending 0.
    EXPECT_EQ(automatic_joins(answering.network, answering.state),
              (std::vector<JoinRequest>{{"#conf"}, {"#ok", "sesame"}, {"&local"}}));
}

TEST(RepliesTo, TellsOnceThatItEndedAnEndlessCapabilityList) {
    Answering answering;
    std::vector<std::string> reasons;
    std::vector<std::string> sent;
    // Five more continuation lines than max_cap_ls_lines allows, none of them final.
    for (std::size_t i = 0; i < max_cap_ls_lines + 5; ++i) {
        const LineReplies replies = answering.answer("CAP * LS * :name" + std::to_string(i));
        if (replies.cap_given_up) reasons.push_back(*replies.cap_given_up);
        for (const Reply& reply : replies.replies) sent.push_back(protocol::to_wire_line(reply.line).value());
    }
    // cap_given_up is set on one line only, and CAP END is the only line ever sent.
    EXPECT_EQ(reasons, std::vector<std::string>{"demasiadas líneas de capacidades"});
    EXPECT_EQ(sent, std::vector<std::string>{"CAP END\r\n"});
}

}  // namespace
}  // namespace velorin::client
