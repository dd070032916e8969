/*
 * Drives the CAP negotiation with server lines and checks what handle_cap_reply sends back, which
 * capabilities end up acknowledged and whether the negotiation counts as finished. A negotiation
 * object keeps its offered, acknowledged and finished state across calls, so each case feeds its
 * lines in order to one fresh object. Further tests cover how names are taken from the trailing
 * parameter and how wanted names are picked from an offer.
 */
#include "client/capabilities.hpp"
#include "protocol/parser.hpp"

#include <gtest/gtest.h>

namespace velorin::client {
namespace {

// This order decides the order of the REQ list: in the two-line case the offer arrives as
// multi-prefix, echo-message, server-time, but the request reads server-time multi-prefix
// echo-message.
const std::vector<std::string> default_preferred = {"server-time", "message-tags", "multi-prefix", "echo-message"};

protocol::IrcMessage parse(std::string_view line) { return protocol::parse_line(line).value(); }

std::vector<std::string> wire_texts(const std::vector<protocol::OutgoingMessage>& lines) {
    std::vector<std::string> texts;
    for (const auto& line : lines) {
        std::string wire = protocol::to_wire_line(line).value();
        // to_wire_line ends each line with CR LF; dropping the last two bytes lets the cases be
        // written without them.
        texts.push_back(wire.substr(0, wire.size() - 2));
    }
    return texts;
}

struct Step {
    std::string_view received;
    std::vector<std::string> sent;
};

struct NegotiationCase {
    const char* name;
    std::vector<Step> steps;
    std::set<std::string, std::less<>> acknowledged;
    bool finished;
};

TEST(HandleCapReply, FollowsTheServersReplies) {
    // An LS line with * before its list waits for more. An offer with nothing wanted, an empty LS
    // and a NAK each answer CAP END and finish; an ACK records its names and then ends. The
    // subcommand matches in any case. Lines after the end, and NEW or LIST before it, send
    // nothing.
    const NegotiationCase cases[] = {
        {"offers over two LS lines",
         {{"CAP * LS * :multi-prefix sasl=PLAIN", {}},
          {"CAP * LS :echo-message server-time", {"CAP REQ :server-time multi-prefix echo-message"}}},
         {},
         false},
        {"nothing wanted is offered", {{"CAP * LS :away-notify", {"CAP END"}}}, {}, true},
        {"an LS without names", {{"CAP * LS", {"CAP END"}}}, {}, true},
        {"acknowledged",
         {{":irc.test CAP * LS :server-time echo-message", {"CAP REQ :server-time echo-message"}},
          {":irc.test CAP user ACK :server-time echo-message", {"CAP END"}}},
         {"echo-message", "server-time"},
         true},
        {"refused", {{"CAP * NAK :echo-message", {"CAP END"}}}, {}, true},
        {"lower-case subcommand", {{"CAP * ls :multi-prefix", {"CAP REQ :multi-prefix"}}}, {}, false},
        {"messages after CAP END are ignored",
         {{"CAP * LS :away-notify", {"CAP END"}}, {"CAP * ACK :server-time", {}}, {"CAP * NEW :echo-message", {}}},
         {},
         true},
        {"other subcommands and lines send nothing",
         {{"CAP * NEW :server-time", {}}, {"CAP * LIST :server-time", {}}, {"CAP LS", {}}, {"PING :LS", {}}},
         {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CapNegotiation cap(default_preferred);
        for (const auto& step : c.steps) {
            SCOPED_TRACE(step.received);
            EXPECT_EQ(wire_texts(handle_cap_reply(cap, parse(step.received))), step.sent);
        }
        EXPECT_EQ(cap.acknowledged, c.acknowledged);
        EXPECT_EQ(cap.finished, c.finished);
    }
}

TEST(HandleCapReply, RemembersEveryOfferedName) {
    CapNegotiation cap(default_preferred);
    (void)handle_cap_reply(cap, parse("CAP * LS * :a b=1"));
    (void)handle_cap_reply(cap, parse("CAP * LS :c"));
    // Offered names drop any =value, and names from every LS line are kept, not only those of the
    // last.
    EXPECT_EQ(cap.offered, (std::set<std::string, std::less<>>{"a", "b", "c"}));
}

TEST(TrailingWords, TakesTheNamesOfTheTrailingParameter) {
    struct Case {
        std::string_view line;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"CAP * LS :sasl=PLAIN,EXTERNAL multi-prefix", {"sasl", "multi-prefix"}},
        {"CAP * LS :  a\tb  ", {"a", "b"}},
        {"CAP * LS :a\xE3\x80\x80" "b", {"a", "b"}},  // U+3000 IDEOGRAPHIC SPACE
        {"CAP * ACK :-echo-message =value", {"-echo-message"}},
        {"CAP * LS", {}},
        {"CAP * LS :", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(trailing_words(parse(c.line)), c.words);
    }
}

TEST(SelectWantedCapabilities, KeepsThePreferredOrderAndRepeats) {
    // Keeps the first list's order and its repeats, and takes only names found in the second; a
    // name matches only in the same case.
    EXPECT_EQ(select_wanted_capabilities({"b", "a", "b", "x"}, {"a", "b", "c"}),
              (std::vector<std::string>{"b", "a", "b"}));
    EXPECT_EQ(select_wanted_capabilities({"Echo-Message"}, {"echo-message"}), std::vector<std::string>{});
}

}  // namespace
}  // namespace velorin::client
