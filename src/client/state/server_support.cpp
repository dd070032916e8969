/*
 * Reads the server's RPL_ISUPPORT tokens into a ServerSupport and answers questions about them.
 * apply_isupport_tokens splits each token at its first '=' and sends PREFIX values to
 * apply_prefix, which cuts them into per-character lists, and CASEMAPPING values to
 * read_case_mapping. status_channel and prefix_symbol_for then read those fields.
 */
#include "client/state/server_support.hpp"

#include "client/state/characters.hpp"

#include <algorithm>

namespace velorin::client {
namespace {

std::vector<std::string> to_characters(std::string_view text) {
    std::vector<std::string> out;
    for (std::string_view c : split_characters(text)) out.emplace_back(c);
    return out;
}

// "(modes)symbols"; any run of "(" at the start is skipped.
void apply_prefix(ServerSupport& support, std::string_view value) {
    const auto close = value.find(')');
    if (close == std::string_view::npos) return;
    const auto open_run = value.find_first_not_of('(');
    // Example: "(ov)@+" gives open_run 1 and close 3, so the modes are {o, v} and the symbols {@,
    // +}. For "()" open_run equals close, start becomes close, and both lists are empty.
    const std::size_t start = open_run < close ? open_run : close;
    support.prefix_modes = to_characters(value.substr(start, close - start));
    support.prefix_symbols = to_characters(value.substr(close + 1));
}

// An unknown mapping (such as a Unicode one) keeps the default, which
// folds at least the ASCII letters.
CaseMapping read_case_mapping(std::string_view value) {
    if (value == "ascii") return CaseMapping::Ascii;
    if (value == "strict-rfc1459") return CaseMapping::StrictRfc1459;
    return CaseMapping::Rfc1459;
}

}  // namespace

std::optional<std::string_view> ServerSupport::status_channel(std::string_view target) const {
    // "@#half": one symbol, then a channel name.
    if (target.size() < 2 || status_prefixes.find(target.front()) == std::string::npos) return std::nullopt;
    const std::string_view channel = target.substr(1);
    if (!is_channel_name(channel)) return std::nullopt;
    return channel;
}

const std::string* ServerSupport::prefix_symbol_for(std::string_view mode_letter) const {
    // Only positions present in both lists count, so a mode letter without a symbol is never
    // matched.
    const std::size_t pairs = std::min(prefix_modes.size(), prefix_symbols.size());
    for (std::size_t i = 0; i < pairs; ++i) {
        if (prefix_modes[i] == mode_letter) return &prefix_symbols[i];
    }
    return nullptr;
}

void apply_isupport_tokens(ServerSupport& support, const std::vector<std::string>& tokens) {
    for (std::string_view token : tokens) {
        const auto equals = token.find('=');
        // Tokens without '=', such as bare flags, are skipped and leave earlier values in place.
        if (equals == std::string_view::npos) continue;
        const std::string_view key = token.substr(0, equals);
        if (key == "PREFIX") {
            apply_prefix(support, token.substr(equals + 1));
        } else if (key == "STATUSMSG") {
            support.status_prefixes = std::string(token.substr(equals + 1));
        } else if (key == "CASEMAPPING") {
            support.case_mapping = read_case_mapping(token.substr(equals + 1));
        }
    }
}

}  // namespace velorin::client
