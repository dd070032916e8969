#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace velorin {

// Characters with the Unicode White_Space property.
[[nodiscard]] bool is_unicode_whitespace(char32_t c);

// Trimming removes Unicode White_Space from the ends; bytes that are not valid
// UTF-8 never count as whitespace.
[[nodiscard]] std::string_view trim(std::string_view text);
[[nodiscard]] std::string_view trim_start(std::string_view text);
[[nodiscard]] std::string_view trim_end(std::string_view text);

// Empty after trimming.
[[nodiscard]] bool is_blank(std::string_view text);

// Any White_Space character anywhere in the text; invalid bytes are not white space.
[[nodiscard]] bool contains_unicode_whitespace(std::string_view text);

// CR, LF or NUL anywhere in the text: each ends an IRC line early (RFC 1459
// section 2.3.1), so what follows would reach the server as a line of its own.
[[nodiscard]] bool has_line_break_or_nul(std::string_view text);

// The text up to its first Unicode whitespace, and the rest with leading
// whitespace removed. The views point into `text`.
[[nodiscard]] std::pair<std::string_view, std::string_view> split_first_word(std::string_view text);

// Folds A-Z only; the interface never folds other letters.
[[nodiscard]] constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
[[nodiscard]] constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
[[nodiscard]] std::string to_ascii_lower(std::string_view text);
[[nodiscard]] std::string to_ascii_upper(std::string_view text);

// Replaces every invalid UTF-8 sequence with U+FFFD.
[[nodiscard]] std::string to_valid_utf8(std::string_view bytes);

// The length a text field gives the text: UTF-16 code units (a character past
// U+FFFF counts two, an invalid byte one).
[[nodiscard]] std::size_t utf16_length(std::string_view text);
// The longest start of the text of at most `units` UTF-16 code units; never
// ends inside a character.
[[nodiscard]] std::string_view utf16_prefix(std::string_view text, std::size_t units);

// The pieces one after another, in one allocation. (It also spares g++ 12 the
// false -Wrestrict alarms that `"literal" + std::string` raises at -O2.)
[[nodiscard]] std::string concat(std::initializer_list<std::string_view> pieces);
[[nodiscard]] bool is_valid_utf8(std::string_view bytes);

}  // namespace velorin
