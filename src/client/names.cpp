/*
 * Compares, orders and hashes nicknames and channel names under the server's case mapping, every
 * byte folded by fold_name_char, so equality, ordering and hash agree on which spellings are one
 * name; normalize_channel turns typed text into a channel name.
 */
#include "client/names.hpp"

#include "util/keyed_hash.hpp"
#include "util/text.hpp"

#include <algorithm>
#include <array>

namespace velorin::client {

std::string fold_name(CaseMapping mapping, std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = fold_name_char(mapping, c);
    return folded;
}

bool same_name(CaseMapping mapping, std::string_view a, std::string_view b) {
    // Folding maps one byte to one byte, so names of different lengths never match and the sizes
    // are checked first.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return fold_name_char(mapping, x) == fold_name_char(mapping, y);
           });
}

bool name_less(CaseMapping mapping, std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
        // Bytes are compared as unsigned, so bytes above 127 sort after ASCII, as in a byte order
        // of fold_name's result.
        return static_cast<unsigned char>(fold_name_char(mapping, x)) <
               static_cast<unsigned char>(fold_name_char(mapping, y));
    });
}

std::size_t name_hash(CaseMapping mapping, std::string_view name) {
    // Most names are short: fold them on the stack.
    std::array<char, 64> folded;
    // A name over 64 bytes is folded into a heap string instead; both paths hash the same folded
    // bytes, so every spelling hashes alike.
    if (name.size() > folded.size()) return keyed_hash(fold_name(mapping, name));
    std::transform(name.begin(), name.end(), folded.begin(), [&](char c) { return fold_name_char(mapping, c); });
    return keyed_hash(std::string_view(folded.data(), name.size()));
}

std::string normalize_channel(std::string_view typed) {
    const std::string_view name = trim(typed);
    if (name.empty()) return {};
    // A name with a prefix from "#&+!" stays as it is: "&a" stays "&a", while " foo " becomes
    // "#foo".
    if (has_channel_prefix(name)) return std::string(name);
    return concat({"#", name});
}

}  // namespace velorin::client
