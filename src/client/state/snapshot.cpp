/*
 * Converts between the changing ClientState and the fixed StateSnapshot the GUI reads.
 * build_snapshot copies the state maps' shared pointers into SharedLists in map order, so a
 * snapshot shares elements rather than copying them. find_channel and find_private binary-search
 * those sorted lists. state_from_snapshot rebuilds maps keyed by folded name, copying each element
 * into a new shared pointer.
 */
#include "client/state/snapshot.hpp"

#include <algorithm>

namespace velorin::client {
namespace {

// The maps are ordered by folded name already, so their values come out sorted.
template <class T, class Map>
SharedList<T> share_values(const Map& map) {
    std::vector<std::shared_ptr<const T>> items;
    items.reserve(map.size());
    // Only the pointer is taken, not the element, so the cost follows the map size and not the
    // stored lines.
    for (const auto& [name, value] : map) items.push_back(value);
    return SharedList<T>(std::move(items));
}

template <class T, class Name>
const T* find_named(const SharedList<T>& list, CaseMapping mapping, std::string_view name, Name name_of) {
    // The lookup relies on the list being sorted by name_less under this same mapping.
    const auto found = std::lower_bound(list.begin(), list.end(), name, [&](const T& item, std::string_view wanted) {
        return name_less(mapping, name_of(item), wanted);
    });
    // lower_bound gives only the first element not less than the name, so the same_name check
    // turns a mere neighbour into null.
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
        .link_lost = state.link_lost,
    };
}

ClientState state_from_snapshot(const StateSnapshot& snapshot) {
    ClientState state = new_client_state();
    state.server_support.case_mapping = snapshot.case_mapping;
    state.nick = snapshot.nick;
    state.link_lost = snapshot.link_lost;
    const auto key = [&](std::string_view name) { return fold_name(snapshot.case_mapping, name); };
    for (const ChannelState& channel : snapshot.channels) {
        // Each channel is copied into a new shared pointer, so the new state does not share it
        // with the snapshot.
        state.channels.emplace(key(channel.name), std::make_shared<const ChannelState>(channel));
        // member_channels is rebuilt from each channel's users, keyed by folded nick, keeping the
        // channel name as spelled.
        for (const ChannelUser& member : channel.users) state.member_channels.add(key(member.nick), channel.name);
    }
    for (const PrivateConversation& chat : snapshot.private_chats) {
        state.private_chats.emplace(key(chat.nick), std::make_shared<const PrivateConversation>(chat));
    }
    for (const WhoisInfo& info : snapshot.whois) {
        state.whois.emplace(key(info.nick), std::make_shared<const WhoisInfo>(info));
    }
    for (const ChannelListEntry& entry : snapshot.channel_list) state.channel_list.upsert(entry);
    state.channel_list_complete = snapshot.channel_list_complete;
    return state;
}

}  // namespace velorin::client
