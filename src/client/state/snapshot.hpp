#pragma once

#include "client/state/client_state.hpp"
#include "client/state/shared_list.hpp"

#include <optional>
#include <string>

namespace velorin::client {

// The copy of the client state the GUI reads. Every list is sorted by name
// in byte order. A snapshot shares its channels, conversations and lines with
// the state it came from, but never changes once taken, so it can be moved to
// another thread and kept as long as needed.
struct StateSnapshot {
    SharedList<ChannelState> channels;
    SharedList<PrivateConversation> private_chats;
    SharedList<WhoisInfo> whois;
    SharedList<ChannelListEntry> channel_list;
    std::optional<std::string> nick;
    bool channel_list_complete = false;

    bool operator==(const StateSnapshot&) const = default;
};

// Costs in proportion to the number of channels, conversations and WHOIS
// entries, not to the number of stored lines.
[[nodiscard]] StateSnapshot build_snapshot(const ClientState& state);

}  // namespace velorin::client
