#include "bin/gui/activity.hpp"

#include "util/text.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace velorin::gui {

namespace {

char fold_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

void saturating_increment(std::uint32_t& count) {
    if (count < std::numeric_limits<std::uint32_t>::max()) {
        ++count;
    }
}

}  // namespace

void track_activity(AppState& state, BufferRef key, const client::MessageHistory& lines,
                    std::uint64_t total_lines, const std::optional<BufferKey>& active_buffer,
                    std::string_view own_nick) {
    const bool is_active = active_buffer && BufferRef(*active_buffer) == key;
    std::uint64_t start = 0;
    auto seen = state.seen_counts.find(key);
    if (seen != state.seen_counts.end()) {
        start = seen->second;
        // Nothing new: the usual case for most buffers of a snapshot.
        if (start == total_lines) return;
    } else if (key.kind == BufferKind::Channel || is_active) {
        start = total_lines;
    }
    if (start > total_lines) {
        start = 0;
    }

    // The history holds only the newest lines; lines it already dropped
    // cannot be looked at and go uncounted.
    const std::uint64_t fresh = std::min<std::uint64_t>(total_lines - start, lines.size());
    if (!is_active) {
        const std::string_view own = trim(own_nick);
        for (std::size_t i = lines.size() - static_cast<std::size_t>(fresh); i < lines.size(); ++i) {
            const auto& line = lines[i];
            // With echo-message the user's own lines come back from the server.
            if (line.kind != client::LineKind::Other || (!own.empty() && line.sender == own)) {
                continue;
            }
            auto found = state.activity.find(key);
            if (found == state.activity.end()) found = state.activity.emplace(key.key(), Activity{}).first;
            auto& activity = found->second;
            saturating_increment(activity.unread);
            if (key.kind == BufferKind::Channel && mentions_nick(line.text, own_nick)) {
                saturating_increment(activity.mentions);
            }
        }
    }
    if (seen != state.seen_counts.end()) {
        seen->second = total_lines;
    } else {
        state.seen_counts.emplace(key.key(), total_lines);
    }
}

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
    const char lower = fold_ascii(wanted.front());
    const char upper = lower >= 'a' && lower <= 'z' ? static_cast<char>(lower - 'a' + 'A') : lower;
    const auto same = [](char a, char b) { return fold_ascii(a) == fold_ascii(b); };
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
    return mentions_nick(line.text, nick);
}

}  // namespace velorin::gui
