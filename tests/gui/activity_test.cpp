#include "bin/gui/activity.hpp"

#include <gtest/gtest.h>

namespace velorin::gui {
namespace {

struct MentionCase {
    const char* name;
    std::string_view text;
    std::string_view nick;
    bool mentions;
};

const MentionCase mention_cases[] = {
    {"addressed with a colon", "bob: hi", "Bob", true},
    {"upper case with punctuation", "hi BOB!", "Bob", true},
    {"in parentheses", "(bob)", "Bob", true},
    {"alone", "bob", "Bob", true},
    {"longer nickname", "bobby", "Bob", false},
    {"underscore before", "_bob", "Bob", false},
    {"hyphen after", "bob-", "Bob", false},
    {"digit after", "bob2", "Bob", false},
    {"grave accent and brackets are nickname characters", "`bob [bob] bob|", "Bob", false},
    {"non-ASCII letter is an edge", "résumé bob", "Bob", true},
    {"non-ASCII letter touching the nickname", "ébobé", "Bob", true},
    {"a rejected occurrence does not hide a later one", "bobby and bob", "Bob", true},
    {"overlapping occurrences after a rejected one are skipped", "aaa", "aa", false},
    {"non-ASCII letters are not folded", "ÉMILE", "émile", false},
    {"same non-ASCII letter in the same case", "hola émile", "Émile", false},
    {"nickname with non-ASCII letter, same case", "hola Émile", "Émile", true},
    {"nickname is trimmed", "hi bob", "  bob\t", true},
    {"empty nickname", "anything", "", false},
    {"blank nickname", "   ", " \u3000 ", false},
};

TEST(MentionsNick, MatchesWholeWordsIgnoringAsciiCase) {
    for (const auto& c : mention_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mentions_nick(c.text, c.nick), c.mentions);
    }
}

TEST(IsNickChar, AcceptsTheIrcNicknameSetOnly) {
    for (char32_t c : std::u32string_view(U"azAZ09[\\]^_{|}-`")) {
        EXPECT_TRUE(is_nick_char(c)) << static_cast<std::uint32_t>(c);
    }
    for (char32_t c : std::u32string_view(U" :!@#+.,~\u00e9\u00c9\u0430")) {
        EXPECT_FALSE(is_nick_char(c)) << static_cast<std::uint32_t>(c);
    }
}

}  // namespace
}  // namespace velorin::gui
