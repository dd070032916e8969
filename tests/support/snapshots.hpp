#pragma once

// Snapshots as the client makes them: every list sorted by name folded under
// the default case mapping, one entry per name.

#include "client/state/snapshot.hpp"

#include <algorithm>
#include <memory>
#include <vector>

namespace velorin::test {

// Adds the item at its place by name (replacing one of the same name).
template <class T, class NameOf>
void add_sorted_by(client::SharedList<T>& list, T item, NameOf name_of) {
    constexpr client::CaseMapping mapping = client::default_case_mapping;
    std::vector<T> all(list.begin(), list.end());
    std::erase_if(all, [&](const T& c) { return client::same_name(mapping, name_of(c), name_of(item)); });
    all.push_back(std::move(item));
    std::stable_sort(all.begin(), all.end(),
                     [&](const T& a, const T& b) { return client::name_less(mapping, name_of(a), name_of(b)); });
    typename client::SharedList<T>::Block block;
    for (auto& c : all) block.push_back(std::make_shared<const T>(std::move(c)));
    list = client::SharedList<T>(std::move(block));
}

inline void add_sorted(client::SharedList<client::ChannelState>& list, client::ChannelState channel) {
    add_sorted_by(list, std::move(channel), [](const client::ChannelState& c) -> const std::string& { return c.name; });
}

inline void add_sorted(client::SharedList<client::PrivateConversation>& list, client::PrivateConversation chat) {
    add_sorted_by(list, std::move(chat), [](const client::PrivateConversation& c) -> const std::string& { return c.nick; });
}

}  // namespace velorin::test
