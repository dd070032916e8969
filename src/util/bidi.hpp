#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace velorin {

// A text from outside (a nick, a channel, a reason) placed inside our own
// sentence, wrapped in a first-strong isolate so that its direction and its
// own embeddings, overrides and isolates cannot reorder the words around it.
// What it leaves open is closed before the isolate ends, and a stray closer
// of an isolate it never opened is dropped; other bytes, invalid UTF-8 too,
// are kept as they are.
[[nodiscard]] std::string isolate_bidi(std::string_view text);
void append_isolated(std::string& out, std::string_view text);

// A piece of a sentence: our own words, or a text from outside (`from_outside`).
struct SentencePiece {
    constexpr SentencePiece(std::string_view words) noexcept : text(words) {}
    constexpr SentencePiece(const char* words) noexcept : text(words) {}
    SentencePiece(const std::string& words) noexcept : text(words) {}
    constexpr SentencePiece(std::string_view words, bool outside) noexcept : text(words), outside(outside) {}
    std::string_view text;
    bool outside = false;
};
[[nodiscard]] constexpr SentencePiece from_outside(std::string_view text) noexcept { return {text, true}; }

// The pieces one after another, those from outside isolated, in one allocation
// for the usual texts.
[[nodiscard]] std::string concat_isolating(std::initializer_list<SentencePiece> pieces);

// A template of our own words with its {name} slots filled, each value
// isolated from the words around it; names are not looked for again inside
// what was filled in, and a brace that opens no known slot stays as it is.
[[nodiscard]] std::string fill_slots(std::string_view text,
                                     std::initializer_list<std::pair<std::string_view, std::string_view>> slots);

}  // namespace velorin
