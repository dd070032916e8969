#pragma once

#include "client/events/events.hpp"
#include "protocol/message.hpp"
#include "protocol/numerics.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace velorin::client {

// Exactly one event per parsed line; every command or numeric it does not
// know becomes `event::Raw`. Never fails and keeps no state.
[[nodiscard]] ClientEvent map_message(const protocol::IrcMessage& message);
// The same for a line whose command the caller has classified already.
[[nodiscard]] ClientEvent map_message(const protocol::IrcMessage& message, const protocol::CommandKind& command);

// PRIVMSG (notice off) or NOTICE (notice on) without looking for CTCP.
[[nodiscard]] ClientEvent map_text_message(const protocol::IrcMessage& message, bool notice);

// The command, the middle parameters and the trailing one, joined by spaces.
[[nodiscard]] std::string raw_event_text(const protocol::IrcMessage& message);

// The members of a NAMES reply's trailing text, one per word, in order.
[[nodiscard]] std::vector<ChannelUser> parse_names_members(std::string_view text);
[[nodiscard]] ChannelUser parse_names_member(std::string_view word);
// The word's leading run of the symbols ~ & @ % +, repeats included.
[[nodiscard]] std::string collect_member_prefixes(std::string_view word);

}  // namespace velorin::client
