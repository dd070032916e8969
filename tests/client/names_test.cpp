/*
 * Tests the name helpers. same_name, fold_name, name_hash and name_less must agree with one
 * another under each case mapping. is_channel_name accepts only names that start with a channel
 * prefix and hold nothing that would split or end a protocol line. normalize_channel trims typed
 * input and adds # when no prefix is present.
 */
#include "client/names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace velorin::client {
namespace {

struct SpellingCase {
    std::string_view name;
    CaseMapping mapping;
    std::string_view a, b;
    bool same;
};

const SpellingCase spelling_cases[] = {
    {"ascii letters", CaseMapping::Ascii, "#ROOM-001", "#room-001", true},
    {"ascii keeps brackets apart", CaseMapping::Ascii, "a[b]\\", "a{b}|", false},
    {"ascii keeps tilde and caret apart", CaseMapping::Ascii, "x~", "x^", false},
    {"rfc1459 letters", CaseMapping::Rfc1459, "BOB", "bob", true},
    {"rfc1459 brackets and backslash", CaseMapping::Rfc1459, "#a[\\]", "#A{|}", true},
    {"rfc1459 tilde and caret", CaseMapping::Rfc1459, "a~", "A^", true},
    {"strict brackets", CaseMapping::StrictRfc1459, "[x]\\", "{X}|", true},
    {"strict keeps tilde and caret apart", CaseMapping::StrictRfc1459, "a~", "a^", false},
    {"lengths differ", CaseMapping::Rfc1459, "#h3", "#h33", false},
    {"digits and signs as they are", CaseMapping::Rfc1459, "#h3", "#h#", false},
    {"non-ASCII letters as they are", CaseMapping::Rfc1459, "#\xC3\xA9t\xC3\xA9", "#\xC3\x89T\xC3\x89", false},
};

TEST(Names, TwoSpellingsAreOneNameUnderTheMapping) {
    for (const SpellingCase& c : spelling_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(same_name(c.mapping, c.a, c.b), c.same);
        EXPECT_EQ(fold_name(c.mapping, c.a) == fold_name(c.mapping, c.b), c.same);
        // Equal names hash and sort as one; the order is that of the folded forms.
        if (c.same) {
            EXPECT_EQ(name_hash(c.mapping, c.a), name_hash(c.mapping, c.b));
        }
        // Neither being less than the other is how a sorted container treats two keys as equal.
        EXPECT_EQ(!name_less(c.mapping, c.a, c.b) && !name_less(c.mapping, c.b, c.a), c.same);
        EXPECT_EQ(name_less(c.mapping, c.a, c.b), fold_name(c.mapping, c.a) < fold_name(c.mapping, c.b));
    }
}

TEST(Names, AHashOfALongNameFoldsItToo) {
    const std::string upper = "#" + std::string(100, 'A') + "[";
    const std::string lower = "#" + std::string(100, 'a') + "{";
    // The bracket after a hundred letters checks that the hash folds the name to its last
    // character, not just a leading part.
    EXPECT_EQ(name_hash(CaseMapping::Rfc1459, upper), name_hash(CaseMapping::Rfc1459, lower));
    EXPECT_NE(name_hash(CaseMapping::Ascii, upper), name_hash(CaseMapping::Ascii, lower));
}

TEST(Names, AChannelNameStartsWithAChannelPrefix) {
    // + and ! count as prefixes alongside # and &, and a bare # is a channel. A comma, space,
    // bell, CR or NUL anywhere in the name rules it out.
    const std::pair<std::string_view, bool> cases[] = {
        {"#chan", true}, {"&local", true}, {"+modeless", true}, {"!safe", true}, {"#", true},
        {"bob", false},  {"", false},      {"@#ops", false},    {" #chan", false}, {"0", false},
        // What would make two names of one, or end the line.
        {"#a,0", false}, {"#a b", false}, {"#bell\a", false}, {"#cr\r", false}, {std::string_view("#n\0ul", 5), false},
    };
    for (const auto& [name, channel] : cases) {
        SCOPED_TRACE(std::string(name));
        EXPECT_EQ(is_channel_name(name), channel);
    }
}

TEST(Names, ATypedChannelIsTrimmedAndGivenItsPrefix) {
    // Surrounding whitespace, including U+3000 here, is trimmed. A name without one of the four
    // prefixes gets #, even when it starts with @. Inner spaces and non-ASCII letters are kept.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"chan", "#chan"},  {"  #Chan\t", "#Chan"}, {"&local", "&local"},  {"+modeless", "+modeless"},
        {"!safe", "!safe"}, {"", ""},               {" \u3000 ", ""},       {"#", "#"},
        {"ñandú", "#ñandú"}, {"@ops", "#@ops"}, {"#a b", "#a b"},
    };
    for (const auto& [typed, channel] : cases) {
        SCOPED_TRACE(std::string(typed));
        EXPECT_EQ(normalize_channel(typed), channel);
        // Any non-empty result already carries a channel prefix.
        EXPECT_TRUE(channel.empty() || has_channel_prefix(normalize_channel(typed)));
    }
}

}  // namespace
}  // namespace velorin::client
