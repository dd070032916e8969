/*
 * Splits text at whitespace as trim_start recognises it. find_whitespace tests each suffix, and
 * split_words repeatedly trims, takes the text up to the next whitespace, and moves past it.
 */
#include "client/words.hpp"

#include "util/text.hpp"

namespace velorin::client {

std::size_t find_whitespace(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        const auto rest = text.substr(pos);
        // A suffix that trim_start can shorten starts with whitespace.
        if (trim_start(rest).size() != rest.size()) return pos;
    }
    return std::string_view::npos;
}

std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    for (text = trim_start(text); !text.empty(); text = trim_start(text)) {
        const std::size_t end = find_whitespace(text);
        words.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end);
    }
    return words;
}

}  // namespace velorin::client
