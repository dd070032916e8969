#include "bin/gui/completion.hpp"

#include <gtest/gtest.h>

namespace velorin::gui {
namespace {

struct ContextCase {
    const char* name;
    std::string_view text;
    std::optional<CompletionContext> context;
};

const ContextCase context_cases[] = {
    {"whole text is the word", "hel", CompletionContext{"", "hel", "", true}},
    {"word after other words", "hi al", CompletionContext{"hi ", "al", "", false}},
    {"blank prefix counts as line start", "  al", CompletionContext{"  ", "al", "", true}},
    {"plus sign is not a nickname character", "+al", CompletionContext{"+", "al", "", false}},
    {"nickname punctuation belongs to the word", "x [a]_b", CompletionContext{"x ", "[a]_b", "", false}},
    {"non-ASCII letter ends the word", "caf\u00e9al", CompletionContext{"caf\u00e9", "al", "", false}},
    {"ends in a space", "hi ", std::nullopt},
    {"ends in punctuation", "hi al:", std::nullopt},
    {"ends in a non-ASCII letter", "al\u00e9", std::nullopt},
    {"empty text", "", std::nullopt},
};

TEST(CompletionContext, FindsTheWordAtTheEnd) {
    for (const auto& c : context_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(completion_context(c.text), c.context);
    }
}

}  // namespace
}  // namespace velorin::gui
