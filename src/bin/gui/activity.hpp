#pragma once

#include <string_view>

namespace velorin::gui {

// ASCII letters and digits and [ \ ] ^ _ { | } - and the grave accent; no
// non-ASCII character is one.
[[nodiscard]] bool is_nick_char(char32_t c);

// Whether `text` names `nick` as a whole word, ignoring ASCII case only. A
// character next to the occurrence that is not a nickname character (any
// non-ASCII character included) is a word edge.
[[nodiscard]] bool mentions_nick(std::string_view text, std::string_view nick);

}  // namespace velorin::gui
