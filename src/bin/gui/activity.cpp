#include "bin/gui/activity.hpp"

#include "util/text.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace velorin::gui {

bool is_nick_char(char32_t c) {
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) {
        return true;
    }
    switch (c) {
    case U'[': case U'\\': case U']': case U'^': case U'_': case U'{': case U'|': case U'}': case U'-': case U'`':
        return true;
    default:
        return false;
    }
}

bool is_nick_byte(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    return value < 0x80 && is_nick_char(static_cast<char32_t>(value));
}

// The next place from `from` where the byte `a` or `b` stands, or npos.
std::size_t find_either(std::string_view text, char a, char b, std::size_t from) {
    const auto at = [&](char c) {
        const void* found = std::memchr(text.data() + from, c, text.size() - from);
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : std::string_view::npos;
    };
    return a == b ? at(a) : std::min(at(a), at(b));
}

// Asked for every new line of every buffer: the nickname's first letter is
// looked for with memchr in either case, and only there is the rest compared.
bool mentions_nick(std::string_view text, std::string_view nick) {
    const std::string_view wanted = trim(nick);
    if (wanted.empty()) {
        return false;
    }
    const char lower = ascii_lower(wanted.front());
    const char upper = ascii_upper(wanted.front());
    const auto same = [](char a, char b) { return ascii_lower(a) == ascii_lower(b); };
    std::size_t from = 0;
    while (from + wanted.size() <= text.size()) {
        const std::size_t found = find_either(text, lower, upper, from);
        if (found == std::string_view::npos || found + wanted.size() > text.size()) {
            return false;
        }
        const std::size_t end = found + wanted.size();
        if (std::equal(wanted.begin() + 1, wanted.end(), text.begin() + static_cast<std::ptrdiff_t>(found) + 1, same)) {
            const bool edge_before = found == 0 || !is_nick_byte(text[found - 1]);
            const bool edge_after = end == text.size() || !is_nick_byte(text[end]);
            if (edge_before && edge_after) {
                return true;
            }
        }
        from = found + 1;
    }
    return false;
}

bool mentions_me(const AppState& state, const client::MessageEntry& line) {
    if (line.kind != client::LineKind::Other) {
        return false;
    }
    const std::string_view nick = state.snapshot.nick ? std::string_view(*state.snapshot.nick)
                                                      : trim(state.nickname_input);
    // The server's echo of the user's own line is no mention of the user.
    if (!nick.empty() && client::same_name(state.snapshot.case_mapping, line.sender, nick)) return false;
    return mentions_nick(line.text, nick);
}

}  // namespace velorin::gui
