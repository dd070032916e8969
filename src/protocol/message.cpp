/*
 * Splits an IRC source into nick, user and host around the first "!" and the first "@" after it,
 * keeping the whole text in raw. Any part that would be empty stays absent through non_empty.
 */
#include "protocol/message.hpp"

namespace velorin::protocol {
namespace {

std::optional<std::string> non_empty(std::string_view part) {
    if (part.empty()) return std::nullopt;
    return std::string(part);
}

}  // namespace

MessagePrefix parse_prefix(std::string_view text) {
    MessagePrefix prefix;
    prefix.raw = std::string(text);
    if (const auto bang = text.find('!'); bang != std::string_view::npos) {
        prefix.nick = non_empty(text.substr(0, bang));
        const std::string_view after = text.substr(bang + 1);
        if (const auto at = after.find('@'); at != std::string_view::npos) {
            prefix.user = non_empty(after.substr(0, at));
            prefix.host = non_empty(after.substr(at + 1));
        } else {
            prefix.user = non_empty(after);
        }
    } else if (const auto at = text.find('@'); at != std::string_view::npos) {
        prefix.nick = non_empty(text.substr(0, at));
        prefix.host = non_empty(text.substr(at + 1));
    } else {
        prefix.nick = non_empty(text);
    }
    return prefix;
}

}  // namespace velorin::protocol
