/*
 * Tests how numeric replies and command words are classified. The `numeric_cases` rows go through
 * `classify_numeric`, and a loop over every code from 0 to 999 checks `numeric_name` against the
 * narrower `numeric_name_3xx`. `classify_command` is tested three ways: known words fold case,
 * numerics carry their `NumericReply`, and any other text comes back upper-cased as an other kind.
 */
#include "protocol/numerics.hpp"

#include "protocol_printers.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velorin::protocol {
namespace {

// One row per input; `expected` is nullopt when the text must not be read as a numeric at all.
struct NumericCase {
    std::string_view text;
    std::optional<NumericReply> expected;
};

// Any three ASCII digits count, so unnamed codes such as 392 (just past the last named 3xx code,
// 391) and 000 come back Unnamed. Four digits, two digits, a letter, a leading space or empty text
// give nullopt.
const NumericCase numeric_cases[] = {
    {"001", NumericReply{1, "RPL_WELCOME", NumericKind::Reply}},
    {"005", NumericReply{5, "RPL_ISUPPORT", NumericKind::Reply}},
    {"006", NumericReply{6, std::nullopt, NumericKind::Unnamed}},
    {"010", NumericReply{10, "RPL_BOUNCE", NumericKind::Reply}},
    {"300", NumericReply{300, "RPL_NONE", NumericKind::Reply}},
    {"353", NumericReply{353, "RPL_NAMREPLY", NumericKind::Reply}},
    {"391", NumericReply{391, "RPL_TIME", NumericKind::Reply}},
    {"392", NumericReply{392, std::nullopt, NumericKind::Unnamed}},
    {"399", NumericReply{399, std::nullopt, NumericKind::Unnamed}},
    {"400", NumericReply{400, "ERR_UNKNOWNERROR", NumericKind::Error}},
    {"433", NumericReply{433, "ERR_NICKNAMEINUSE", NumericKind::Error}},
    {"670", NumericReply{670, "RPL_STARTTLS", NumericKind::Reply}},
    {"908", NumericReply{908, "RPL_SASLMECHS", NumericKind::Reply}},
    {"999", NumericReply{999, std::nullopt, NumericKind::Unnamed}},
    {"000", NumericReply{0, std::nullopt, NumericKind::Unnamed}},
    {"0001", std::nullopt},
    {"42", std::nullopt},
    {"4a2", std::nullopt},
    {" 42", std::nullopt},
    {"", std::nullopt},
    {"\xD9\xA1\xD9\xA2", std::nullopt},  // Arabic-Indic digits are not ASCII digits
};

TEST(ClassifyNumeric, RecognisesThreeAsciiDigitsAndNamesThem) {
    for (const auto& c : numeric_cases) {
        // The loop has no per-case name, so the trace tags any failure with the input text.
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(classify_numeric(c.text), c.expected);
    }
}

// The table knows exactly 130 codes, each named RPL_ or ERR_, and the 3xx
// table answers for 300 to 391 only.
TEST(NumericName, CoversExactlyTheKnownCodes) {
    int named = 0;
    // Because `code` is `uint16_t`, it can reach 1000 and end the loop without wrapping.
    for (std::uint16_t code = 0; code <= 999; ++code) {
        const auto name = numeric_name(code);
        if (!name) continue;
        ++named;
        EXPECT_TRUE(name->starts_with("RPL_") || name->starts_with("ERR_")) << code;
        // Inside 300 to 399 the 3xx table must agree with the general lookup, and that includes
        // agreeing on nullopt for 392 to 399.
        if (code >= 300 && code <= 399) {
            EXPECT_EQ(numeric_name_3xx(code), name) << code;
        }
    }
    EXPECT_EQ(named, 130);
    EXPECT_EQ(numeric_name_3xx(299), std::nullopt);
    EXPECT_EQ(numeric_name_3xx(392), std::nullopt);
    EXPECT_EQ(numeric_name_3xx(1), std::nullopt);
    // Values beyond three digits, up to the `uint16_t` maximum of 65535, have no name.
    EXPECT_EQ(numeric_name(1000), std::nullopt);
    EXPECT_EQ(numeric_name(65535), std::nullopt);
}

struct CommandCase {
    std::string_view text;
    CommandKind::Kind kind;
};

// Mixed spellings such as "PrivMsg" show that letters are folded before matching.
const CommandCase word_cases[] = {
    {"PASS", CommandKind::Pass},         {"nick", CommandKind::Nick},
    {"privmsg", CommandKind::Privmsg},   {"PrivMsg", CommandKind::Privmsg},
    {"WHOWAS", CommandKind::Whowas},     {"whois", CommandKind::Whois},
    {"authenticate", CommandKind::Authenticate},
    {"USERHOST", CommandKind::Userhost}, {"ping", CommandKind::Ping},
    {"cap", CommandKind::Cap},           {"Notice", CommandKind::Notice},
};

TEST(ClassifyCommand, FoldsAsciiLettersAndMatchesWholeWords) {
    for (const auto& c : word_cases) {
        SCOPED_TRACE(std::string(c.text));
        const CommandKind kind = classify_command(c.text);
        EXPECT_EQ(kind, c.kind);
        // Word commands carry neither a numeric payload nor other text, so both accessors give
        // null pointers.
        EXPECT_EQ(kind.numeric_reply(), nullptr);
        EXPECT_EQ(kind.other_text(), nullptr);
    }
}

TEST(ClassifyCommand, GivesNumericsTheirReplyAndOtherWordsTheirText) {
    const CommandKind welcome = classify_command("001");
    // ASSERT ends the test here if the kind is not Numeric, so the following dereference of
    // `numeric_reply` never sees null.
    ASSERT_EQ(welcome, CommandKind::Numeric);
    EXPECT_EQ(*welcome.numeric_reply(), (NumericReply{1, "RPL_WELCOME", NumericKind::Reply}));
    EXPECT_EQ(classify_command("392"), CommandKind::numeric(NumericReply{392, std::nullopt, NumericKind::Unnamed}));

    // Each pair holds the input and the text `other_text` must hold. "PIN" and "PINGX" show that
    // only whole words match, "4a2" and "0001" fail the numeric test and fall through, and "jóin"
    // keeps its ó because only ASCII letters are upper-cased.
    const std::pair<std::string_view, std::string> others[] = {
        {"KNOCK", "KNOCK"}, {"knock", "KNOCK"}, {"4a2", "4A2"}, {"0001", "0001"},
        {"PINGX", "PINGX"}, {"PIN", "PIN"}, {"", ""}, {"jóin", "JóIN"},
    };
    for (const auto& [text, upper] : others) {
        SCOPED_TRACE(std::string(text));
        const CommandKind kind = classify_command(text);
        EXPECT_EQ(kind, CommandKind::other(upper));
        // This guards the dereference on the next line.
        ASSERT_NE(kind.other_text(), nullptr);
        EXPECT_EQ(*kind.other_text(), upper);
    }
}

}  // namespace
}  // namespace velorin::protocol
