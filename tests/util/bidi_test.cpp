/*
 * Tests isolate_bidi and append_isolated, which wrap a text between FSI and PDI so that its
 * direction controls cannot affect what surrounds it. The table fixes exact outputs: openers left
 * open get their closers appended, stray isolate closers are dropped, paragraph separators end the
 * isolate and reopen it, and invalid bytes are kept. The exhaustive test builds every four-piece
 * mix of a letter, controls and a separator. It checks each result with a small model of explicit
 * bidi levels and by comparing the text with its controls stripped.
 */
#include "util/bidi.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace velorin {
namespace {

// Each macro is the UTF-8 form of the Unicode direction control it is named after; string literals
// written next to them are joined into one.
#define FSI "\u2068"
#define PDI "\u2069"
#define PDF "\u202C"
#define RLE "\u202B"
#define RLO "\u202E"
#define LRO "\u202D"
#define RLI "\u2067"
#define LRI "\u2066"

// A case holds a name for the trace, the input and the exact result expected.
struct IsolateCase {
    const char* name;
    std::string_view text;
    std::string_view isolated;
};

// Across these cases, PDF closes embeddings and overrides, PDI closes isolates and any embeddings
// opened inside them, and missing closers are appended innermost first.
const IsolateCase isolate_cases[] = {
    {"plain ascii", "alice", FSI "alice" PDI},
    {"empty", "", FSI PDI},
    {"arabic", "عمر", FSI "عمر" PDI},
    {"hebrew with digits", "שלום42", FSI "שלום42" PDI},
    {"right-to-left override left open", "nick" RLO, FSI "nick" RLO PDF PDI},
    {"override closed by the text", RLO "abc" PDF "d", FSI RLO "abc" PDF "d" PDI},
    {"embeddings nested and left open", RLE "a" LRO "b", FSI RLE "a" LRO "b" PDF PDF PDI},
    {"stray closer of an isolate is dropped", "a" PDI "b", FSI "ab" PDI},
    {"stray closer after an override", RLO "x" PDI "y", FSI RLO "xy" PDF PDI},
    {"own isolate closed by the text", "a" RLI "b" PDI "c", FSI "a" RLI "b" PDI "c" PDI},
    {"own isolate left open", "a" LRI RLI "b", FSI "a" LRI RLI "b" PDI PDI PDI},
    {"closer of its isolate ends the embeddings inside", RLI RLO "a" PDI RLE "b",
     FSI RLI RLO "a" PDI RLE "b" PDF PDI},
    {"stray embedding closer stays", PDF "a", FSI PDF "a" PDI},
    {"paragraph separator reopens the isolate", "a" RLO "b\u2029c" PDI,
     FSI "a" RLO "b" PDF PDI "\u2029" FSI "c" PDI},
    {"line feed too", "a\nb", FSI "a" PDI "\n" FSI "b" PDI},
    {"invalid bytes kept", "\xFF" "a\xE2\x81", FSI "\xFF" "a\xE2\x81" PDI},
    {"override after a broken sequence", "\xE2\xE2\x80\xAE" "x", FSI "\xE2\xE2\x80\xAE" "x" PDF PDI},
    {"truncated override is not one", "x\xE2\x80", FSI "x\xE2\x80" PDI},
};

TEST(Bidi, IsolatesTextsFromOutside) {
    for (const auto& c : isolate_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isolate_bidi(c.text), c.isolated);
        // append_isolated must add the same wrapped text after existing content and leave that
        // content as it was.
        std::string appended = "x";
        append_isolated(appended, c.text);
        EXPECT_EQ(appended, "x" + std::string(c.isolated));
    }
}

// Follows the explicit levels of each paragraph as the bidi algorithm does
// (an isolate's closer also ends the embeddings inside it, an embedding's
// closer never ends an isolate) and says whether the paragraph's first
// isolate is closed by its last character and by no earlier one.
bool isolates_each_paragraph(std::string_view text) {
    // Returns the byte length of a paragraph separator starting at i, or 0 if there is none: a
    // single LF, CR or byte 0x1C to 0x1E is 1, U+2029 is 3 and U+0085 is 2.
    const auto paragraphs_end = [](std::string_view s, std::size_t i) -> std::size_t {
        if (s[i] == '\n' || s[i] == '\r' || (s[i] >= 0x1C && s[i] <= 0x1E)) return 1;
        if (s.substr(i, 3) == "\u2029") return 3;
        if (s.substr(i, 2) == "\u0085") return 2;
        return 0;
    };
    // The bottom of this stack is the paragraph's own FSI. PDF never pops it, so the loop on PDI
    // always stops there.
    std::vector<bool> open;  // true for an isolate
    bool expect_start = true;
    for (std::size_t i = 0; i < text.size();) {
        if (expect_start) {
            if (text.substr(i, 3) != FSI) return false;
            open.assign(1, true);
            expect_start = false;
            i += 3;
            continue;
        }
        if (open.empty()) {
            // Our isolate ended: only a paragraph separator may follow.
            const std::size_t length = paragraphs_end(text, i);
            if (length == 0) return false;
            expect_start = true;
            i += length;
            continue;
        }
        // A separator while the isolate is still open means the isolate was not closed before the
        // paragraph ended.
        if (paragraphs_end(text, i) != 0) return false;
        const std::string_view at = text.substr(i, 3);
        bool control = true;
        if (at == RLE || at == RLO || at == LRO || at == "\u202A") {
            open.push_back(false);
        } else if (at == RLI || at == LRI || at == FSI) {
            open.push_back(true);
        } else if (at == PDF) {
            // A PDF closes only an embedding or override; when an isolate is innermost it is
            // ignored.
            if (!open.back()) open.pop_back();
        } else if (at == PDI) {
            while (!open.back()) open.pop_back();
            open.pop_back();
        } else {
            control = false;
        }
        // Controls are skipped as whole three-byte sequences, and every other byte is taken one at
        // a time.
        i += control ? 3 : 1;
    }
    // The text must end inside a finished paragraph, so empty text, or a trailing separator not
    // followed by a new FSI, fails.
    return !expect_start && open.empty();
}

// Copies the text without the three-byte UTF-8 encodings of the embedding, override and isolate
// controls, so two texts can be compared by what stays visible.
std::string visible(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view at = text.substr(i, 3);
        const bool control = at.size() == 3 && at[0] == '\xE2' &&
                             ((at[1] == '\x80' && at[2] >= '\xAA' && at[2] <= '\xAE') ||
                              (at[1] == '\x81' && at[2] >= '\xA6' && at[2] <= '\xA9'));
        if (control) {
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Every short mix of letters, direction controls and separators, however
// unbalanced, ends up isolated with its visible text intact.
TEST(Bidi, NoMixOfControlsLeaksOut) {
    const std::array<std::string_view, 8> pieces = {"a", RLE, PDF, RLO, RLI, PDI, FSI, "\u2029"};
    // There are 4096 rounds; the round number's four base-8 digits pick the pieces, lowest digit
    // first. For example, round 9 gives RLE, RLE, a, a.
    for (std::size_t round = 0; round < 8 * 8 * 8 * 8; ++round) {
        std::string text;
        for (std::size_t digit = 0, rest = round; digit < 4; ++digit, rest /= pieces.size()) {
            text.append(pieces[rest % pieces.size()]);
        }
        const std::string isolated = isolate_bidi(text);
        SCOPED_TRACE(testing::PrintToString(text));
        // The output must isolate every paragraph, and stripping controls from input and output
        // must give the same text, so nothing visible was lost or added.
        EXPECT_TRUE(isolates_each_paragraph(isolated));
        EXPECT_EQ(visible(isolated), visible(text));
    }
}

}  // namespace
}  // namespace velorin
