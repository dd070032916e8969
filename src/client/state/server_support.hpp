#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velorin::client {

// How the server folds the case of nicknames (its CASEMAPPING token): ASCII
// letters only, or also "[]\~" as one with "{}|^" (RFC 1459; the strict form
// leaves "~" and "^" apart).
enum class CaseMapping { Ascii, Rfc1459, StrictRfc1459 };

// One byte of a nickname in its folded form: each mapping folds a run of
// ASCII upward from "A" by 32, the letters, then "[\]" and then "^" too.
[[nodiscard]] constexpr char fold_nick_char(CaseMapping mapping, char c) {
    const char last = mapping == CaseMapping::Ascii ? 'Z' : mapping == CaseMapping::StrictRfc1459 ? ']' : '^';
    return c >= 'A' && c <= last ? static_cast<char>(c + 32) : c;
}

// The nickname in the folded form two spellings of one nickname share.
[[nodiscard]] std::string fold_nick(CaseMapping mapping, std::string_view nick);

// Whether the two are spellings of one nickname.
[[nodiscard]] bool same_nick(CaseMapping mapping, std::string_view a, std::string_view b);

// What the client keeps of the server's RPL_ISUPPORT: the membership modes of
// its PREFIX token and its case mapping. Each element of the prefix lists is
// one UTF-8 character; the symbol at a position belongs to the mode letter at
// the same position, and a letter without a symbol is no membership mode.
struct ServerSupport {
    std::vector<std::string> prefix_modes;
    std::vector<std::string> prefix_symbols;
    // Servers that do not say use RFC 1459's.
    CaseMapping case_mapping = CaseMapping::Rfc1459;

    // The symbol a membership mode letter gives, or null.
    [[nodiscard]] const std::string* prefix_symbol_for(std::string_view mode_letter) const;

    bool operator==(const ServerSupport&) const = default;
};

// Only PREFIX and CASEMAPPING are acted on; a later token replaces an earlier one.
void apply_isupport_tokens(ServerSupport& support, const std::vector<std::string>& tokens);

}  // namespace velorin::client
