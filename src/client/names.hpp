#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velorin::client {

// How the server folds the case of names (its CASEMAPPING token): ASCII
// letters only, or also "[]\~" as one with "{}|^" (RFC 1459; the strict form
// leaves "~" and "^" apart).
enum class CaseMapping { Ascii, Rfc1459, StrictRfc1459 };

// Servers that do not say use RFC 1459's.
inline constexpr CaseMapping default_case_mapping = CaseMapping::Rfc1459;

// One byte of a name in its folded form: each mapping folds a run of ASCII
// upward from "A" by 32, the letters, then "[\]" and then "^" too.
[[nodiscard]] constexpr char fold_name_char(CaseMapping mapping, char c) {
    const char last = mapping == CaseMapping::Ascii ? 'Z' : mapping == CaseMapping::StrictRfc1459 ? ']' : '^';
    return c >= 'A' && c <= last ? static_cast<char>(c + 32) : c;
}

// The form two spellings of one nickname or channel name share.
[[nodiscard]] std::string fold_name(CaseMapping mapping, std::string_view name);

// Whether the two are spellings of one name.
[[nodiscard]] bool same_name(CaseMapping mapping, std::string_view a, std::string_view b);

// Byte order of the folded forms, without making them.
[[nodiscard]] bool name_less(CaseMapping mapping, std::string_view a, std::string_view b);

// A keyed hash of the folded form: equal for two spellings of one name.
[[nodiscard]] std::size_t name_hash(CaseMapping mapping, std::string_view name);

// For hash tables keyed by names under one mapping: any spelling finds the entry.
struct NameHash {
    using is_transparent = void;
    CaseMapping mapping = default_case_mapping;
    std::size_t operator()(std::string_view name) const { return name_hash(mapping, name); }
};
struct NameEqual {
    using is_transparent = void;
    CaseMapping mapping = default_case_mapping;
    bool operator()(std::string_view a, std::string_view b) const { return same_name(mapping, a, b); }
};

// What starts a channel name (RFC 2812): anything else names a person. A
// target of a message, a JOIN or a name the user typed are all told apart by
// this one rule.
inline constexpr std::string_view channel_prefixes = "#&+!";

// What a channel name never holds (RFC 2812 section 1.3): a space or a comma
// would make two names of it in a JOIN ("#a,0" also joins "0", which leaves
// every channel), and BEL, CR, LF and NUL end or garble the line.
inline constexpr std::string_view not_in_channel_names{" ,\a\r\n\0", 6};

[[nodiscard]] constexpr bool has_channel_prefix(std::string_view name) {
    return !name.empty() && channel_prefixes.find(name.front()) != std::string_view::npos;
}

[[nodiscard]] constexpr bool is_channel_name(std::string_view name) {
    return has_channel_prefix(name) && name.find_first_of(not_in_channel_names) == std::string_view::npos;
}

// A channel name as the user typed it: trimmed, with "#" put in front unless
// it already has a channel prefix; empty when nothing is left. What else it
// holds is the server's to refuse.
[[nodiscard]] std::string normalize_channel(std::string_view typed);

}  // namespace velorin::client
