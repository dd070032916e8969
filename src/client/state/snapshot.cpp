#include "client/state/snapshot.hpp"

#include <algorithm>

namespace velorin::client {
namespace {

// The maps are ordered by folded name already, so their values come out sorted.
template <class T, class Map>
SharedList<T> share_values(const Map& map) {
    std::vector<std::shared_ptr<const T>> items;
    items.reserve(map.size());
    for (const auto& [name, value] : map) items.push_back(value);
    return SharedList<T>(std::move(items));
}

template <class T, class Name>
const T* find_named(const SharedList<T>& list, CaseMapping mapping, std::string_view name, Name name_of) {
    const auto found = std::lower_bound(list.begin(), list.end(), name, [&](const T& item, std::string_view wanted) {
        return name_less(mapping, name_of(item), wanted);
    });
    return found != list.end() && same_name(mapping, name_of(*found), name) ? &*found : nullptr;
}

}  // namespace

const ChannelState* find_channel(const StateSnapshot& snapshot, std::string_view name) {
    return find_named(snapshot.channels, snapshot.case_mapping, name,
                      [](const ChannelState& c) -> std::string_view { return c.name; });
}

const PrivateConversation* find_private(const StateSnapshot& snapshot, std::string_view nick) {
    return find_named(snapshot.private_chats, snapshot.case_mapping, nick,
                      [](const PrivateConversation& c) -> std::string_view { return c.nick; });
}

StateSnapshot build_snapshot(const ClientState& state) {
    return StateSnapshot{
        .channels = share_values<ChannelState>(state.channels),
        .private_chats = share_values<PrivateConversation>(state.private_chats),
        .whois = share_values<WhoisInfo>(state.whois),
        .channel_list = state.channel_list.sorted(),
        .nick = state.nick,
        .case_mapping = state.server_support.case_mapping,
        .channel_list_complete = state.channel_list_complete,
    };
}

}  // namespace velorin::client
