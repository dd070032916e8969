/*
 * Checks CTCP parsing and replies. parse_ctcp takes a text wrapped in the 0x01 delimiter and
 * splits it into an upper-cased command and optional arguments; build_ctcp_reply answers some
 * commands with a wrapped reply and all others with nothing.
 */
#include "client/ctcp.hpp"

#include "client/state/history.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velorin::client {
namespace {

using namespace std::string_literals;

// Puts the 0x01 delimiter at both ends; cases that need a broken wrapping write their text by
// hand.
std::string wrapped(std::string body) { return "\x01" + body + "\x01"; }

struct ParseCase {
    const char* name;
    std::string text;
    std::optional<CtcpMessage> expected;
};

const std::vector<ParseCase>& parse_cases() {
    // Parsing needs a delimiter at each end and at least one byte between them. The command runs
    // to the first whitespace, ASCII or Unicode, and is upper-cased; the rest is trimmed only at
    // its ends and becomes absent when nothing is left. Whitespace before the command rejects the
    // text, while an inner 0x01 is an ordinary byte, so three delimiters give the command 0x01.
    static const std::vector<ParseCase> cases = {
        {"bare request", wrapped("VERSION"), CtcpMessage{"VERSION", std::nullopt}},
        {"command upper-cased, arguments kept", wrapped("ping 12345"), CtcpMessage{"PING", "12345"}},
        {"arguments trimmed at their ends only", wrapped("ACTION  waves  at\u3000you \t"),
         CtcpMessage{"ACTION", "waves  at\u3000you"}},
        {"no arguments", wrapped("ACTION"), CtcpMessage{"ACTION", std::nullopt}},
        {"whitespace-only arguments", wrapped("ACTION   "), CtcpMessage{"ACTION", std::nullopt}},
        {"command ends at Unicode whitespace", wrapped("TIME\u3000now"), CtcpMessage{"TIME", "now"}},
        {"inner 0x01 is an ordinary character", wrapped("PING a\x01" "b"), CtcpMessage{"PING", "a\x01" "b"}},
        {"one inner byte", wrapped("x"), CtcpMessage{"X", std::nullopt}},
        {"only the two delimiters", "\x01\x01", std::nullopt},
        {"one delimiter", "\x01", std::nullopt},
        {"no closing delimiter", "\x01VERSION", std::nullopt},
        {"no opening delimiter", "VERSION\x01", std::nullopt},
        {"leading space", wrapped(" VERSION"), std::nullopt},
        {"leading Unicode whitespace", wrapped("\u00A0VERSION"), std::nullopt},
        {"three delimiters", "\x01\x01\x01", CtcpMessage{"\x01", std::nullopt}},
        {"plain text", "hello", std::nullopt},
        {"empty", "", std::nullopt},
    };
    return cases;
}

TEST(ParseCtcp, RecognisesRequestsWrappedInDelimiters) {
    for (const auto& c : parse_cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_ctcp(c.text), c.expected);
    }
}

struct ReplyCase {
    const char* name;
    std::string command;
    std::optional<std::string> args;
    std::optional<std::string> expected;
};

const std::vector<ReplyCase>& reply_cases() {
    // VERSION gets a fixed reply whatever its arguments; PING echoes its arguments as given,
    // keeping the space even when there are none; every other command gets nothing, and so does a
    // PING whose arguments hold CR or LF.
    static const std::vector<ReplyCase> cases = {
        {"version", "VERSION", std::nullopt, wrapped("VERSION VelorinIRC Core v2")},
        {"version ignores arguments, any case", "version", "please", wrapped("VERSION VelorinIRC Core v2")},
        {"ping echoes its arguments", "ping", "12345", wrapped("PING 12345")},
        {"ping keeps inner spaces", "PING", "1 2  3", wrapped("PING 1 2  3")},
        {"ping without arguments keeps the space", "PING", std::nullopt, wrapped("PING ")},
        {"other requests get nothing", "CLIENTINFO", std::nullopt, std::nullopt},
        {"finger gets nothing", "FINGER", "x", std::nullopt},
        {"action gets nothing", "ACTION", "waves", std::nullopt},
        {"empty command gets nothing", "", "x", std::nullopt},
        // The echo must not smuggle a second line into our NOTICE.
        {"ping with a carriage return gets nothing", "PING", "1\rQUIT :bye", std::nullopt},
        {"ping with a line feed gets nothing", "PING", "1\nJOIN #x", std::nullopt},
    };
    return cases;
}

TEST(BuildCtcpReply, AnswersVersionAndPing) {
    for (const auto& c : reply_cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(build_ctcp_reply(c.command, c.args), c.expected);
    }
}

TEST(BuildCtcpReply, AnswersTimeWithTheCurrentUnixSeconds) {
    // The seconds in the reply must fall between two clock readings taken around the call.
    const long long before = std::stoll(unix_time_string());
    const auto reply = build_ctcp_reply("time", std::nullopt);
    const long long after = std::stoll(unix_time_string());

    ASSERT_TRUE(reply.has_value());
    ASSERT_TRUE(reply->starts_with("\x01TIME ") && reply->ends_with("\x01")) << *reply;
    // The opening delimiter, TIME and a space take six bytes and the closing delimiter one: for a
    // reply of size 8 such as \x01TIME 5\x01 this is substr(6, 1), the digit 5.
    const std::string seconds = reply->substr(6, reply->size() - 7);
    ASSERT_FALSE(seconds.empty());
    EXPECT_EQ(seconds.find_first_not_of("0123456789"), std::string::npos) << seconds;
    EXPECT_GE(std::stoll(seconds), before);
    EXPECT_LE(std::stoll(seconds), after);
    // Also requires the first clock reading to exceed a fixed number of Unix seconds.
    EXPECT_GT(before, 1700000000);
}

}  // namespace
}  // namespace velorin::client
