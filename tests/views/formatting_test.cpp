/*
 * Checks, with a table of named cases, that strip_formatting drops style codes and colour codes
 * along with the digit or hex arguments each colour code takes. Plain text, other control
 * characters and multi-byte UTF-8 are kept as they are.
 */
#include "bin/gui/views/formatting.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velorin::gui {
namespace {

TEST(StripFormatting, DropsCodesAndTheirColourArguments) {
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    // Each literal is split after its hex escape because a \x escape keeps reading hex digits, so
    // "\x02bold" would swallow the b. Per the cases, "\x03" "0412" gives "12", since at most two
    // digits are taken.
    const Case cases[] = {
        {"plain text is kept", "hello, world 04", "hello, world 04"},
        {"style codes", "\x02" "bold\x02 \x1D" "it\x1D \x1Fu\x1F \x1Es\x1E \x11m\x11 \x16r\x16 \x0F" "end",
         "bold it u s m r end"},
        {"colour with two digits", "\x03" "04red\x03", "red"},
        {"colour with one digit keeps the next digit's neighbour", "\x03" "4red", "red"},
        {"at most two digits", "\x03" "0412", "12"},
        {"foreground and background", "\x03" "04,12text", "text"},
        {"one-digit background", "\x03" "4,2text", "text"},
        {"a comma without a background is text", "\x03" "04,text", ",text"},
        {"a comma without a foreground is text", "\x03,12text", ",12text"},
        {"a bare colour code resets", "a\x03 b", "a b"},
        {"hex colour", "\x04" "FF00aaxy", "xy"},
        {"hex colour with background", "\x04" "ff0000,00FF00xy", "xy"},
        {"hex colour with a short background keeps the comma", "\x04" "ff0000,00FFxy", ",00FFxy"},
        {"short hex is only the code", "\x04" "ff00 left", "ff00 left"},
        {"codes at the end", "text\x03", "text"},
        {"colour digits at the very end", "text\x03" "1", "text"},
        {"other controls stay", "a\x01" "b\tc", "a\x01" "b\tc"},
        {"multi-byte text around codes", "\x03" "03é日\x0F" "ü", "é日ü"},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE tags any failure with the case name.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(strip_formatting(c.text), c.shown);
    }
}

}  // namespace
}  // namespace velorin::gui
