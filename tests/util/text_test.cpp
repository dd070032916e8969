/*
 * Tests the UTF-8 text helpers with table-driven cases. Trimming and blank checks treat Unicode
 * white space as space, but a zero-width space and invalid bytes are kept. Other cases cover
 * replacing invalid sequences, counting and cutting by UTF-16 units as a text field does,
 * ASCII-only case folding, and splitting off the first word at any Unicode white space.
 */
#include "util/text.hpp"

#include <gtest/gtest.h>

namespace velorin {
namespace {

struct TrimCase {
    const char* name;
    std::string_view text;
    std::string_view trimmed;
};

// Trimming stops at the first byte that is not white space from either end, so in " \xFF " only
// the two spaces go and the invalid byte stays.
const TrimCase trim_cases[] = {
    {"ascii spaces and tabs", " \t a b \r\n", "a b"},
    {"ideographic space U+3000", "\u3000x\u3000", "x"},
    {"zero width space is kept", "\u200B", "\u200B"},
    {"no-break and next line", "\u00A0\u0085y\u2029", "y"},
    {"invalid byte stops trimming", " \xFF ", "\xFF"},
    {"empty", "", ""},
};

TEST(Text, TrimsUnicodeWhiteSpace) {
    for (const auto& c : trim_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trim(c.text), c.trimmed);
    }
    EXPECT_TRUE(is_blank("\u3000 \t"));
    EXPECT_TRUE(contains_unicode_whitespace("a\u00A0b"));
    EXPECT_FALSE(contains_unicode_whitespace("a\u200Bb\xFF"));
    EXPECT_FALSE(is_blank("\u200B"));
}

TEST(Text, ReplacesInvalidUtf8) {
    // A lone bad byte and a truncated sequence each become one replacement character, while the
    // three-byte sequence here is replaced byte by byte, giving three.
    EXPECT_EQ(to_valid_utf8("a\xFF" "b"), "a\uFFFD" "b");
    EXPECT_EQ(to_valid_utf8("\xE2\x82"), "\uFFFD");
    EXPECT_EQ(to_valid_utf8("\xED\xA0\x80"), "\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(to_valid_utf8("日本"), "日本");
    EXPECT_TRUE(is_valid_utf8("ü"));
    EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));
}

TEST(Text, CountsAndCutsAsATextFieldDoes) {
    struct Case {
        const char* name;
        std::string_view text;
        std::size_t length;
        std::size_t units;
        std::string_view prefix;
    };
    // Length counts UTF-16 units, and the prefix keeps at most that many without splitting a
    // character. In the third row, a (1) plus a four-byte character (2) plus b (1) gives 4, and a
    // prefix of 2 stops after a because the character would need units two and three.
    const Case cases[] = {
        {"ascii", "abcdef", 6, 4, "abcd"},
        {"two- and three-byte characters count one", "\xC3\xA9\xE6\x97\xA5x", 3, 2, "\xC3\xA9\xE6\x97\xA5"},
        {"past U+FFFF counts two and is never halved", "a\xF0\x9F\x98\x80" "b", 4, 2, "a"},
        {"invalid bytes count one each", "\xFF\xFEz", 3, 2, "\xFF\xFE"},
        {"room for all", "ab", 2, 10, "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf16_length(c.text), c.length);
        EXPECT_EQ(utf16_prefix(c.text, c.units), c.prefix);
    }
}

TEST(Text, FoldsAsciiOnly) {
    EXPECT_EQ(to_ascii_lower("AbÇ"), "abÇ");
    EXPECT_EQ(to_ascii_upper("privmsg\t#chan"), "PRIVMSG\t#CHAN");
}

TEST(SplitFirstWord, SplitsAtTheFirstUnicodeWhitespace) {
    using Split = std::pair<std::string_view, std::string_view>;
    // The run of white space after the first word is dropped, but trailing white space inside the
    // rest is kept: "bob\t\t hi " gives "hi ", while "word   " leaves an empty rest.
    const std::pair<std::string_view, Split> cases[] = {
        {"bob hi there", {"bob", "hi there"}},
        {"bob\t\t hi ", {"bob", "hi "}},
        {"bob\u3000hi", {"bob", "hi"}},
        {"b\u00E9b\u2003 x", {"b\u00E9b", "x"}},
        {"word", {"word", ""}},
        {"word   ", {"word", ""}},
        {" lead", {"", "lead"}},
        {"", {"", ""}},
        {"\xFF\xFE x", {"\xFF\xFE", "x"}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(text)));
        EXPECT_EQ(split_first_word(text), expected);
    }
}

}  // namespace
}  // namespace velorin
