#pragma once

#include "client/state/client_state.hpp"
#include "client/state/shared_list.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velorin::client {

// The copy of the client state the GUI reads. Every list is sorted by name
// folded under `case_mapping` (the channel list by its names as they are). A snapshot shares its channels, conversations and lines with
// the state it came from, but never changes once taken, so it can be moved to
// another thread and kept as long as needed.
struct StateSnapshot {
    SharedList<ChannelState> channels;
    SharedList<PrivateConversation> private_chats;
    SharedList<WhoisInfo> whois;
    SharedList<ChannelListEntry> channel_list;
    std::optional<std::string> nick;
    // How the server folds names: two spellings of one name are one channel or conversation.
    CaseMapping case_mapping = default_case_mapping;
    bool channel_list_complete = false;
    // The link dropped and no welcome has come since.
    bool link_lost = false;
    // Lines the session holds back to keep to the server's pace.
    std::size_t unsent_lines = 0;

    bool operator==(const StateSnapshot&) const = default;
};

// Costs in proportion to the number of channels, conversations and WHOIS
// entries, not to the number of stored lines.
[[nodiscard]] StateSnapshot build_snapshot(const ClientState& state);

// A client state holding what the snapshot shows (channels, conversations
// and their histories, WHOIS entries, the channel list, the case mapping), for
// a new connection to the same network to carry on from. What only a live
// connection knows (the server's other announcements, joins on their way)
// starts empty.
[[nodiscard]] ClientState state_from_snapshot(const StateSnapshot& snapshot);

// The channel or conversation of that name in any spelling the case mapping
// allows, or null; found by halving, as the lists are sorted.
[[nodiscard]] const ChannelState* find_channel(const StateSnapshot& snapshot, std::string_view name);
[[nodiscard]] const PrivateConversation* find_private(const StateSnapshot& snapshot, std::string_view nick);

}  // namespace velorin::client
