/*
 * Splits text into UTF-8 characters and uses that split to find, add and remove single characters
 * in short strings such as mode letters and membership prefixes; every byte lands in exactly one
 * piece, so joining the pieces gives the text back.
 */
#include "client/state/characters.hpp"

#include <cstddef>

namespace velorin::client {
namespace {

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Lead bytes F0–F7 want four bytes, E0–EF three, C0–DF two, and any other byte one; only
// continuation bytes that actually follow are taken, so C3 A9 is one piece of 2 bytes while a lone
// C3 at the end is a piece of 1.
std::size_t character_length(std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t wanted = 1;
    if (lead >= 0xF0 && lead <= 0xF7) {
        wanted = 4;
    } else if (lead >= 0xE0) {
        wanted = lead <= 0xEF ? 3 : 1;
    } else if (lead >= 0xC0) {
        wanted = 2;
    }
    std::size_t length = 1;
    while (length < wanted && pos + length < text.size() && is_continuation(text[pos + length])) ++length;
    return length;
}

}  // namespace

std::vector<std::string_view> split_characters(std::string_view text) {
    std::vector<std::string_view> characters;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = character_length(text, pos);
        characters.push_back(text.substr(pos, length));
        pos += length;
    }
    return characters;
}

bool contains_character(std::string_view text, std::string_view character) {
    for (std::string_view c : split_characters(text)) {
        if (c == character) return true;
    }
    return false;
}

void add_character(std::string& text, std::string_view character) {
    if (!contains_character(text, character)) text += character;
}

void remove_character(std::string& text, std::string_view character) {
    std::string kept;
    for (std::string_view c : split_characters(text)) {
        if (c != character) kept += c;
    }
    // Rebuilt from the kept pieces, so a character present several times is removed everywhere.
    text = std::move(kept);
}

}  // namespace velorin::client
