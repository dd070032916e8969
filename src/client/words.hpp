#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace velorin::client {

// Where the first Unicode whitespace character starts, or npos.
[[nodiscard]] std::size_t find_whitespace(std::string_view text);

// The words of the text, split at runs of Unicode whitespace; views into it.
[[nodiscard]] std::vector<std::string_view> split_words(std::string_view text);

}  // namespace velorin::client
