#pragma once

#include "bin/gui/app_state.hpp"
#include "client/state/history.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace velorin::gui {

// Counts the lines from others (not the user's own, nor the server's echo of
// them) that a buffer received since its last snapshot: unread for every buffer but the active one, and mentions of the
// own nickname in channels. New lines are found by the buffer's running line
// count (`total_lines`), not by positions in the history, so they keep
// counting once the history holds its 1000 lines. A channel seen for the
// first time, or a conversation first seen while active, starts with its
// lines counted as seen; a count below the one stored (a new connection)
// starts again from the first line.
void track_activity(AppState& state, BufferRef key, const client::MessageHistory& lines,
                    std::uint64_t total_lines, const std::optional<BufferKey>& active_buffer,
                    std::string_view own_nick);

// Whether `text` names `nick` as a whole word, ignoring ASCII case only. A
// character next to the occurrence that is not a nickname character (any
// non-ASCII character included) is a word edge.
[[nodiscard]] bool mentions_nick(std::string_view text, std::string_view nick);

// Whether a line from another user mentions the user's nickname (the
// snapshot's, else the trimmed nickname field); for highlighting.
[[nodiscard]] bool mentions_me(const AppState& state, const client::MessageEntry& line);

// ASCII letters and digits and [ \ ] ^ _ { | } - and the grave accent; no
// non-ASCII character is one.
[[nodiscard]] bool is_nick_char(char32_t c);

// One byte of UTF-8 text: every byte of a multi-byte sequence belongs to a
// non-ASCII character, which is never a nickname character.
[[nodiscard]] bool is_nick_byte(char byte);

}  // namespace velorin::gui
