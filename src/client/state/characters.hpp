#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velorin::client {

// Mode letters and membership symbols are whole UTF-8 characters: a lead byte
// with its continuation bytes. A stray byte of invalid text counts as one
// character, so nothing is ever lost or merged.
[[nodiscard]] std::vector<std::string_view> split_characters(std::string_view text);

[[nodiscard]] bool contains_character(std::string_view text, std::string_view character);
// Appends the character unless the text holds it already.
void add_character(std::string& text, std::string_view character);
// Removes every occurrence of the character.
void remove_character(std::string& text, std::string_view character);

}  // namespace velorin::client
