/*
 * Removes IRC formatting codes from text for display. strip_formatting walks the text once and
 * keeps every byte that is not a code. When a colour code is found, colour_arguments measures its
 * digit arguments so they are dropped along with the code. colour_arguments uses run_of to count
 * how many digits follow.
 */
#include "bin/gui/views/formatting.hpp"

#include <algorithm>

namespace velorin::gui {

namespace {

constexpr char kBold = 0x02;
constexpr char kColor = 0x03;
constexpr char kHexColor = 0x04;
constexpr char kReset = 0x0F;
constexpr char kMonospace = 0x11;
constexpr char kReverse = 0x16;
constexpr char kItalics = 0x1D;
constexpr char kStrike = 0x1E;
constexpr char kUnderline = 0x1F;

bool is_code(char c) {
    switch (c) {
        case kBold:
        case kColor:
        case kHexColor:
        case kReset:
        case kMonospace:
        case kReverse:
        case kItalics:
        case kStrike:
        case kUnderline: return true;
        default: return false;
    }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// How many of up to `most` characters from `at` pass `accept`.
template <class Accept>
std::size_t run_of(std::string_view text, std::size_t at, std::size_t most, Accept accept) {
    std::size_t n = 0;
    while (n < most && at + n < text.size() && accept(text[at + n])) ++n;
    return n;
}

// The length of a colour's arguments from `at`: a foreground, then a comma and
// a background only when one follows (a comma without one is text).
template <class Accept>
std::size_t colour_arguments(std::string_view text, std::size_t at, std::size_t least, std::size_t most,
                             Accept accept) {
    const std::size_t fg = run_of(text, at, most, accept);
    // Too few digits means a bare code, so the characters after it stay as text.
    if (fg < least) return 0;
    std::size_t n = fg;
    if (at + n < text.size() && text[at + n] == ',') {
        const std::size_t bg = run_of(text, at + n + 1, most, accept);
        // For "12,5", fg is 2 and bg is 1, giving 4. For "12,x", the comma stays as text.
        if (bg >= least) n += 1 + bg;
    }
    return n;
}

}  // namespace

std::string strip_formatting(std::string_view text) {
    // With no codes present, the text is copied unchanged and the loop is skipped.
    if (std::none_of(text.begin(), text.end(), is_code)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!is_code(c)) {
            out.push_back(c);
            continue;
        }
        // The skip lands on the last argument, and the loop's ++i moves past it.
        if (c == kColor) i += colour_arguments(text, i + 1, 1, 2, is_digit);
        if (c == kHexColor) i += colour_arguments(text, i + 1, 6, 6, is_hex);
    }
    return out;
}

}  // namespace velorin::gui
