/*
 * Checks parse_line and its helpers next_token, parse_tag and parse_prefix against tables of
 * cases. Each row carries a name that SCOPED_TRACE attaches to its failures. Accepted lines are
 * compared against a whole expected IrcMessage, and refused lines against their ParseError reason.
 * One very large line checks that the parser sets no size limit. An exhaustive run over short
 * lines checks that every accepted message keeps the message rules, whatever the input.
 */
#include "protocol/parser.hpp"

#include "protocol_printers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velorin::protocol {
namespace {

using namespace std::string_literals;

// Builds an expected MessagePrefix in field order raw, nick, user, host. User and host default to
// absent, so a server-only prefix such as "srv" needs two arguments.
MessagePrefix prefix_of(std::string raw, std::optional<std::string> nick, std::optional<std::string> user = {},
                        std::optional<std::string> host = {}) {
    return MessagePrefix{std::move(raw), std::move(nick), std::move(user), std::move(host)};
}

// One accepted line and the IrcMessage it must give, written in the order tags, prefix, command,
// params, trailing. Here {} stands for no tags, no prefix, no params or an absent trailing.
struct LineCase {
    const char* name;
    std::string line;
    IrcMessage expected;
};

const std::vector<LineCase>& line_cases() {
    // The table is a function-local static, built once on first use. The "x\0y"s rows need the s
    // suffix: a plain literal would stop at the NUL. Trace the tab row: the tab is no separator,
    // so "PRIVMSG\t#chan" is one command word, upper-cased to "PRIVMSG\t#CHAN", and ":x" is the
    // trailing.
    static const std::vector<LineCase> cases = {
        {"prefix, channel and trailing with its spaces",
         ":nick!user@host PRIVMSG #chan :hello  world  ",
         {{}, prefix_of("nick!user@host", "nick", "user", "host"), "PRIVMSG", {"#chan"}, "hello  world  "}},
        {"command upper-cased, parameters keep their case",
         "privmsg #Chan :x",
         {{}, {}, "PRIVMSG", {"#Chan"}, "x"}},
        {"runs of spaces make no empty parameters",
         "MODE #chan   +o    bob",
         {{}, {}, "MODE", {"#chan", "+o", "bob"}, {}}},
        {"no parameters", "PING", {{}, {}, "PING", {}, {}}},
        {"lone colon is an empty trailing", "PING :", {{}, {}, "PING", {}, ""}},
        {"a later colon belongs to the trailing", "PING :a :b", {{}, {}, "PING", {}, "a :b"}},
        {"every CR and LF at the end removed", "PING x\r\n\r\n", {{}, {}, "PING", {"x"}, {}}},
        {"a CR inside the line is kept", "PRIVMSG #a :x\ry\r\n", {{}, {}, "PRIVMSG", {"#a"}, "x\ry"}},
        {"a NUL does not end the line", "PRIVMSG #a :x\0y"s, {{}, {}, "PRIVMSG", {"#a"}, "x\0y"s}},
        {"space before the line end is no parameter", "AWAY  \r\n", {{}, {}, "AWAY", {}, {}}},
        {"Unicode whitespace before the line and before tokens is skipped",
         "\u3000\t:srv 001\u00A0 \u2003me :hi",
         {{}, prefix_of("srv", "srv"), "001\u00A0", {"me"}, "hi"}},
        {"whitespace other than space stays inside a token",
         "JOIN #a\u00A0b\tc",
         {{}, {}, "JOIN", {"#a\u00A0b\tc"}, {}}},
        {"a tab does not separate the command from a parameter",
         "PRIVMSG\t#chan :x",
         {{}, {}, "PRIVMSG\t#CHAN", {}, "x"}},
        {"whitespace before the trailing colon",
         "X a \t:b c",
         {{}, {}, "X", {"a"}, "b c"}},
        {"only ASCII letters are upper-cased", "ñick éa", {{}, {}, "ñICK", {"éa"}, {}}},
        {"empty prefix", ": PING", {{}, prefix_of("", {}), "PING", {}, {}}},
        {"tag with an empty value", "@k= PING", {{{"k", ""}}, {}, "PING", {}, {}}},
        {"tag without a value", "@k PING", {{{"k", {}}}, {}, "PING", {}, {}}},
        {"later equals signs belong to the value", "@k=a=b PING", {{{"k", "a=b"}}, {}, "PING", {}, {}}},
        {"escapes stay raw", "@k=a\\sb PING", {{{"k", "a\\sb"}}, {}, "PING", {}, {}}},
        {"tags keep their order and repeats",
         "@b=1;a;b=2;+x/y=\\: :n!u@h TAGMSG #c",
         {{{"b", "1"}, {"a", {}}, {"b", "2"}, {"+x/y", "\\:"}},
          prefix_of("n!u@h", "n", "u", "h"),
          "TAGMSG",
          {"#c"},
          {}}},
        {"spaces between the blocks", "@a=1   :srv   NOTICE   * :x", {{{"a", "1"}}, prefix_of("srv", "srv"), "NOTICE", {"*"}, "x"}},
    };
    return cases;
}

TEST(ParseLine, SplitsLinesIntoTheirParts) {
    for (const auto& c : line_cases()) {
        // All cases share one test, so the trace is what tells which row failed.
        SCOPED_TRACE(c.name);
        const auto parsed = parse_line(c.line);
        // ASSERT leaves the whole test here, so the next line never dereferences an empty result.
        ASSERT_TRUE(parsed.has_value()) << "refused";
        EXPECT_EQ(*parsed, c.expected);
    }
}

struct RefusedCase {
    const char* name;
    std::string line;
    ParseError error;
};

// Three reasons. A line of only whitespace and line-end bytes is EmptyLine. A tag block that is
// empty, holds an empty element or an empty key is InvalidTags, even after good elements. Tags or
// a prefix with no command after them, a lone colon included, is MissingCommand.
const RefusedCase refused_cases[] = {
    {"line end only", "\r\n", ParseError::EmptyLine},
    {"nothing", "", ParseError::EmptyLine},
    {"spaces", "     ", ParseError::EmptyLine},
    {"Unicode whitespace", "\t\u3000\u2028 \r\n", ParseError::EmptyLine},
    {"lone at sign", "@", ParseError::InvalidTags},
    {"at sign before a command", "@ PING", ParseError::InvalidTags},
    {"empty element between semicolons", "@a;;b PING", ParseError::InvalidTags},
    {"empty element after the last semicolon", "@a; PING", ParseError::InvalidTags},
    {"empty key", "@=v PING", ParseError::InvalidTags},
    {"bad element after good ones", "@a=1;b=2;=3 PING", ParseError::InvalidTags},
    {"tags alone", "@k=v", ParseError::MissingCommand},
    {"tags and spaces", "@k=v   \r\n", ParseError::MissingCommand},
    {"prefix alone", ":server", ParseError::MissingCommand},
    {"tags and prefix alone", "@k :server  ", ParseError::MissingCommand},
    {"colon alone", ":", ParseError::MissingCommand},
};

TEST(ParseLine, RefusesLinesWithoutACommandOrWithBrokenTags) {
    for (const auto& c : refused_cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parse_line(c.line);
        // The text after << is only built when the assertion fails, that is when parsed holds a
        // value, so the dereference shows the wrongly accepted message.
        ASSERT_FALSE(parsed.has_value()) << ::testing::PrintToString(*parsed);
        EXPECT_EQ(parsed.error(), c.error);
    }
}

TEST(ParseLine, HasNoLimitOfItsOwn) {
    // The line has 2000 generated tags plus "last" (2001 in all), a 5000-character nick, 50000
    // middle parameters and a trailing of 100000 spaces.
    std::string line = "@";
    for (int i = 0; i < 2000; ++i) line += "key" + std::to_string(i) + "=" + std::string(30, 'v') + ";";
    line += "last :" + std::string(5000, 'n') + "!u@h CMD";
    for (int i = 0; i < 50000; ++i) line += " p";
    // A trailing made only of spaces shows that spaces after ":" are kept as text, while the final
    // CR LF is still removed.
    line += " :" + std::string(100000, ' ') + "\r\n";

    const auto parsed = parse_line(line);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->tags.size(), 2001u);
    EXPECT_EQ(parsed->prefix->nick, std::string(5000, 'n'));
    EXPECT_EQ(parsed->params.size(), 50000u);
    EXPECT_EQ(parsed->trailing, std::string(100000, ' '));
}

// Every short line over the characters that steer the parser: it either refuses
// the line with a reason or gives a message whose parts obey the message rules.
TEST(ParseLine, KeepsItsRulesOnEveryShortLine) {
    // The symbols are the characters the parser treats specially, one plain letter and two
    // non-ASCII entries. With 12 symbols and lengths 0 to 5, the run checks 1 + 12 + 144 + 1728 +
    // 20736 + 248832 = 271453 lines.
    const std::vector<std::string> symbols = {" ", ":", "@", ";", "=", "!", "\r", "\n", "\t", "a", "\u3000", "\xE3"};
    std::vector<std::string> lines = {""};
    std::vector<std::string> shorter = {""};
    // Each round appends every symbol to every line of the previous length. So shorter holds
    // exactly the current length, and lines collects every length.
    for (int length = 1; length <= 5; ++length) {
        std::vector<std::string> longer;
        for (const auto& start : shorter) {
            for (const auto& s : symbols) longer.push_back(start + s);
        }
        lines.insert(lines.end(), longer.begin(), longer.end());
        shorter = std::move(longer);
    }
    for (const auto& line : lines) {
        const auto parsed = parse_line(line);
        // A refusal passes whatever its reason; only accepted messages must obey the rules below.
        if (!parsed) continue;
        SCOPED_TRACE(::testing::PrintToString(line));
        EXPECT_FALSE(parsed->command.empty());
        EXPECT_EQ(parsed->command.find(' '), std::string::npos);
        // A middle parameter starting with ':' would be read back as the trailing. So none may
        // start with it, be empty or hold a space.
        for (const auto& param : parsed->params) {
            EXPECT_FALSE(param.empty());
            EXPECT_EQ(param.find(' '), std::string::npos);
            EXPECT_NE(param.front(), ':');
        }
        for (const auto& tag : parsed->tags) EXPECT_FALSE(tag.key.empty());
    }
}

struct TokenCase {
    const char* name;
    std::string_view text;
    std::optional<TokenSplit> expected;
};

// next_token skips any leading whitespace, ends the token at the first ASCII space only, and
// consumes just that one space. So "a   b" leaves "  b" as the rest, and input with no token gives
// nullopt.
const TokenCase token_cases[] = {
    {"leading whitespace skipped", " \t\u3000a b", TokenSplit{"a", "b"}},
    {"only the first space is consumed", "a   b", TokenSplit{"a", "  b"}},
    {"tab inside a token", "a\tb c", TokenSplit{"a\tb", "c"}},
    {"last token", "abc", TokenSplit{"abc", ""}},
    {"space at the end", "abc ", TokenSplit{"abc", ""}},
    {"only whitespace", " \t\u3000", std::nullopt},
    {"nothing", "", std::nullopt},
};

TEST(NextToken, EndsTokensAtTheSpaceCharacterOnly) {
    for (const auto& c : token_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(next_token(c.text), c.expected);
    }
}

// Only the first "=" splits, so "k==" gives key "k" and value "=". Without "=" the value is
// absent, which differs from an empty value. An empty key is InvalidTags.
TEST(ParseTag, SplitsAtTheFirstEqualsSign) {
    EXPECT_EQ(parse_tag("time=2024-01-01T00:00:00.000Z"),
              (MessageTag{"time", "2024-01-01T00:00:00.000Z"}));
    EXPECT_EQ(parse_tag("k=="), (MessageTag{"k", "="}));
    EXPECT_EQ(parse_tag("+draft/x"), (MessageTag{"+draft/x", std::nullopt}));
    EXPECT_EQ(parse_tag(""), fail(ParseError::InvalidTags));
    EXPECT_EQ(parse_tag("=v"), fail(ParseError::InvalidTags));
}

struct PrefixCase {
    std::string_view text;
    MessagePrefix expected;
};

// The nick runs to the first "!" if there is one, else to the first "@". The user runs from that
// "!" to the next "@", and the host is everything after that "@". Example "n@h!u": the "!"
// decides, so the nick is "n@h", the user is "u" and there is no host. In every row an empty part
// is absent, and raw keeps the input.
const PrefixCase prefix_cases[] = {
    {"nick!user@host", {"nick!user@host", "nick", "user", "host"}},
    {"n!u", {"n!u", "n", "u", {}}},
    {"n@h", {"n@h", "n", {}, "h"}},
    {"srv", {"srv", "srv", {}, {}}},
    {"irc.example.net", {"irc.example.net", "irc.example.net", {}, {}}},
    {"!u@h", {"!u@h", {}, "u", "h"}},
    {"n!@h", {"n!@h", "n", {}, "h"}},
    {"n!u@", {"n!u@", "n", "u", {}}},
    {"n!u@h@x", {"n!u@h@x", "n", "u", "h@x"}},
    {"n@h!u", {"n@h!u", "n@h", "u", {}}},
    {"n!u!v@h", {"n!u!v@h", "n", "u!v", "h"}},
    {"!", {"!", {}, {}, {}}},
    {"@", {"@", {}, {}, {}}},
    {"", {"", {}, {}, {}}},
};

TEST(ParsePrefix, SplitsNickUserAndHostLeavingEmptyPartsAbsent) {
    for (const auto& c : prefix_cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(parse_prefix(c.text), c.expected);
    }
}

}  // namespace
}  // namespace velorin::protocol
