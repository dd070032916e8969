#include "bin/gui/activity.hpp"

#include "util/text.hpp"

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

namespace {

// A byte of a multi-byte UTF-8 sequence belongs to a non-ASCII character,
// which is never a nickname character, so looking at one byte is enough.
bool is_nick_byte(char byte) {
    auto value = static_cast<unsigned char>(byte);
    return value < 0x80 && is_nick_char(static_cast<char32_t>(value));
}

}  // namespace

bool mentions_nick(std::string_view text, std::string_view nick) {
    const std::string lowered_nick = to_ascii_lower(trim(nick));
    if (lowered_nick.empty()) {
        return false;
    }
    const std::string lowered_text = to_ascii_lower(text);
    std::size_t from = 0;
    while (true) {
        const std::size_t at = lowered_text.find(lowered_nick, from);
        if (at == std::string::npos) {
            return false;
        }
        const std::size_t end = at + lowered_nick.size();
        const bool edge_before = at == 0 || !is_nick_byte(lowered_text[at - 1]);
        const bool edge_after = end == lowered_text.size() || !is_nick_byte(lowered_text[end]);
        if (edge_before && edge_after) {
            return true;
        }
        from = end;
    }
}

}  // namespace velorin::gui
