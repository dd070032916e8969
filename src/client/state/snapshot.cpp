#include "client/state/snapshot.hpp"

namespace velorin::client {
namespace {

// The maps are ordered by byte order already, so their values come out sorted.
template <class T, class Map>
SharedList<T> share_values(const Map& map) {
    std::vector<std::shared_ptr<const T>> items;
    items.reserve(map.size());
    for (const auto& [name, value] : map) items.push_back(value);
    return SharedList<T>(std::move(items));
}

}  // namespace

StateSnapshot build_snapshot(const ClientState& state) {
    return StateSnapshot{
        .channels = share_values<ChannelState>(state.channels),
        .private_chats = share_values<PrivateConversation>(state.private_chats),
        .whois = share_values<WhoisInfo>(state.whois),
        .channel_list = state.channel_list.sorted(),
        .nick = state.nick,
        .channel_list_complete = state.channel_list_complete,
    };
}

}  // namespace velorin::client
