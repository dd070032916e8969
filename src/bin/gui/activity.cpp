#include "bin/gui/activity.hpp"

#include "util/text.hpp"

#include <algorithm>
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
        for (std::size_t i = lines.size() - static_cast<std::size_t>(fresh); i < lines.size(); ++i) {
            const auto& line = lines[i];
            if (line.kind != client::LineKind::Other) {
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

// Folds while it compares instead of lowering copies: the chat view asks this
// for every line each time it is built.
bool mentions_nick(std::string_view text, std::string_view nick) {
    const std::string_view wanted = trim(nick);
    if (wanted.empty()) {
        return false;
    }
    const auto same = [](char a, char b) { return fold_ascii(a) == fold_ascii(b); };
    auto from = text.begin();
    while (true) {
        const auto found = std::search(from, text.end(), wanted.begin(), wanted.end(), same);
        if (found == text.end()) {
            return false;
        }
        const auto end = found + static_cast<std::ptrdiff_t>(wanted.size());
        const bool edge_before = found == text.begin() || !is_nick_byte(*(found - 1));
        const bool edge_after = end == text.end() || !is_nick_byte(*end);
        if (edge_before && edge_after) {
            return true;
        }
        from = end;
    }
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
