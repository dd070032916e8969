#pragma once

#include "client/names.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velorin::client {

// What the client keeps of the server's RPL_ISUPPORT: the membership modes of
// its PREFIX token and its case mapping. Each element of the prefix lists is
// one UTF-8 character; the symbol at a position belongs to the mode letter at
// the same position, and a letter without a symbol is no membership mode.
struct ServerSupport {
    std::vector<std::string> prefix_modes;
    std::vector<std::string> prefix_symbols;
    // Servers that do not say use RFC 1459's.
    CaseMapping case_mapping = default_case_mapping;
    // STATUSMSG: the symbols that address a channel's operators or voiced
    // members ("@#chan"); such a line still belongs to the channel.
    std::string status_prefixes;

    // The channel a STATUSMSG target such as "@#chan" names, or none.
    [[nodiscard]] std::optional<std::string_view> status_channel(std::string_view target) const;

    // The symbol a membership mode letter gives, or null.
    [[nodiscard]] const std::string* prefix_symbol_for(std::string_view mode_letter) const;

    bool operator==(const ServerSupport&) const = default;
};

// Only PREFIX, STATUSMSG and CASEMAPPING are acted on; a later token replaces an earlier one.
void apply_isupport_tokens(ServerSupport& support, const std::vector<std::string>& tokens);

}  // namespace velorin::client
