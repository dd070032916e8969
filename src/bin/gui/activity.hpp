#pragma once

#include "bin/gui/app_state.hpp"
#include "client/state/history.hpp"

#include <string_view>

namespace velorin::gui {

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
