/*
 * Checks that apply_isupport_tokens updates a ServerSupport's membership prefixes and case mapping
 * from ISUPPORT tokens, and that prefix_symbol_for answers only for letters that have a paired
 * symbol. The table-driven cases run under SCOPED_TRACE, so a failure names its case.
 */
#include "client/state/server_support.hpp"

#include <gtest/gtest.h>

namespace velorin::client {
namespace {

using Chars = std::vector<std::string>;

// One PREFIX case: the tokens of a single announcement, then the mode letters and symbols expected
// afterwards, each held as a whole-character string so that multi-byte letters compare as one
// entry.
struct PrefixCase {
    std::string_view name;
    std::vector<std::string> tokens;
    Chars modes;
    Chars symbols;
};

// Each case starts from PREFIX=(ov)@+ so that "changes nothing" is visible.
const PrefixCase prefix_cases[] = {
    {"full set", {"PREFIX=(qaohv)~&@%+"}, {"q", "a", "o", "h", "v"}, {"~", "&", "@", "%", "+"}},
    {"later token replaces", {"PREFIX=(ohv)@%+"}, {"o", "h", "v"}, {"@", "%", "+"}},
    {"empty value", {"PREFIX="}, {"o", "v"}, {"@", "+"}},
    {"no value", {"PREFIX"}, {"o", "v"}, {"@", "+"}},
    {"lower-case key", {"prefix=(qv)~+"}, {"o", "v"}, {"@", "+"}},
    {"no closing parenthesis", {"PREFIX=(qv~+"}, {"o", "v"}, {"@", "+"}},
    {"no opening parenthesis", {"PREFIX=qv)~+"}, {"q", "v"}, {"~", "+"}},
    {"doubled opening parenthesis", {"PREFIX=((qv)~+"}, {"q", "v"}, {"~", "+"}},
    {"empty pair empties both", {"PREFIX=()"}, {}, {}},
    {"lengths differ", {"PREFIX=(ovh)@+"}, {"o", "v", "h"}, {"@", "+"}},
    {"other tokens pass", {"NICKLEN=30", "CHANTYPES=#&", "-PREFIX", "AWAYLEN=200"}, {"o", "v"}, {"@", "+"}},
    {"last of one announcement wins", {"PREFIX=(q)~", "PREFIX=(v)+"}, {"v"}, {"+"}},
    {"characters, not bytes", {"PREFIX=(éo)ñ@"}, {"é", "o"}, {"ñ", "@"}},
};

TEST(ApplyIsupportTokens, ReadsThePrefixToken) {
    for (const auto& c : prefix_cases) {
        SCOPED_TRACE(c.name);
        ServerSupport support;
        // Seeding with (ov)@+ first means an ignored or malformed token shows up as o/v and @/+
        // left in place, as with "PREFIX=(qv~+", which has no closing parenthesis.
        apply_isupport_tokens(support, {"PREFIX=(ov)@+"});
        apply_isupport_tokens(support, c.tokens);
        EXPECT_EQ(support.prefix_modes, c.modes);
        EXPECT_EQ(support.prefix_symbols, c.symbols);
    }
}

TEST(ApplyIsupportTokens, ReadsTheCaseMapping) {
    struct Case {
        std::string_view name;
        std::vector<std::string> tokens;
        CaseMapping mapping;
    };
    // With nothing announced the mapping stays Rfc1459, and an unknown value also falls back to
    // it. A lower-case key is ignored and leaves the earlier ascii in place.
    const Case cases[] = {
        {"none announced", {"NICKLEN=30"}, CaseMapping::Rfc1459},
        {"ascii", {"CASEMAPPING=ascii"}, CaseMapping::Ascii},
        {"strict", {"CASEMAPPING=strict-rfc1459"}, CaseMapping::StrictRfc1459},
        {"a later one wins", {"CASEMAPPING=ascii", "CASEMAPPING=rfc1459"}, CaseMapping::Rfc1459},
        {"unknown mapping folds as RFC 1459", {"CASEMAPPING=ascii", "CASEMAPPING=rfc7613"}, CaseMapping::Rfc1459},
        {"lower-case key", {"CASEMAPPING=ascii", "casemapping=rfc1459"}, CaseMapping::Ascii},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServerSupport support;
        apply_isupport_tokens(support, c.tokens);
        EXPECT_EQ(support.case_mapping, c.mapping);
    }
}

TEST(ServerSupport, LetterWithoutSymbolIsNoMembershipMode) {
    ServerSupport support;
    EXPECT_EQ(support.prefix_symbol_for("o"), nullptr);
    // In (ovh)@+ the letter h has no symbol to pair with, so only o and v count as membership
    // modes; b was never listed at all.
    apply_isupport_tokens(support, {"PREFIX=(ovh)@+"});
    ASSERT_NE(support.prefix_symbol_for("v"), nullptr);
    EXPECT_EQ(*support.prefix_symbol_for("v"), "+");
    EXPECT_EQ(support.prefix_symbol_for("h"), nullptr);
    EXPECT_EQ(support.prefix_symbol_for("b"), nullptr);
}

}  // namespace
}  // namespace velorin::client
