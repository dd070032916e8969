#pragma once

// Snapshots as the client makes them: every list sorted by name.

#include "client/state/snapshot.hpp"

#include <algorithm>
#include <memory>
#include <vector>

namespace velorin::test {

// Adds the channel at its place by name (replacing one of the same name).
inline void add_sorted(client::SharedList<client::ChannelState>& list, client::ChannelState channel) {
    std::vector<client::ChannelState> all(list.begin(), list.end());
    std::erase_if(all, [&](const client::ChannelState& c) { return c.name == channel.name; });
    all.push_back(std::move(channel));
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    client::SharedList<client::ChannelState>::Block block;
    for (auto& c : all) block.push_back(std::make_shared<const client::ChannelState>(std::move(c)));
    list = client::SharedList<client::ChannelState>(std::move(block));
}

}  // namespace velorin::test
