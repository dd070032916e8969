#pragma once

#include "client/names.hpp"
#include "client/state/snapshot.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace velorin::gui {

enum class BufferKind { Channel, Private };

// A chat buffer: a channel or a private conversation. A key names the buffer
// as the sidebar spells it; two keys whose names are equal under the server's
// case mapping are one buffer to the buffer list.
struct BufferKey {
    BufferKind kind = BufferKind::Channel;
    std::string name;

    [[nodiscard]] static BufferKey channel(std::string name) { return {BufferKind::Channel, std::move(name)}; }
    [[nodiscard]] static BufferKey private_chat(std::string nick) {
        return {BufferKind::Private, std::move(nick)};
    }

    bool operator==(const BufferKey&) const = default;
};

// Unread and mention counters of one buffer; both saturate at the maximum.
struct Activity {
    std::uint32_t unread = 0;
    std::uint32_t mentions = 0;

    bool operator==(const Activity&) const = default;
};

// A line the window tells in a buffer itself (a server's answer that names
// no buffer the client state has), shown after the first `after` lines the
// buffer ever had (its running line count when it was told), so it keeps its
// place among the lines that follow.
struct ToldLine {
    std::uint64_t after = 0;
    client::MessageEntry line;

    bool operator==(const ToldLine&) const = default;
};

// Where the user stands with a channel the sidebar lists.
enum class ChannelStanding {
    Joined,
    // A join is on its way.
    Joining,
    // Kicked: the channel stays until the user joins it again or closes it.
    NotJoined,
    // Lost with the link: joined again when the connection is back.
    Rejoining,
};

// One entry of the sidebar, valid while the snapshot and the list it came
// from are. `channel` is the snapshot's channel, null for a channel only
// asked for; `standing` is Joined for a private conversation.
struct VisibleBuffer {
    BufferKind kind = BufferKind::Channel;
    std::string_view name;
    ChannelStanding standing = ChannelStanding::Joined;
    const client::ChannelState* channel = nullptr;

    [[nodiscard]] BufferKey key() const { return BufferKey{kind, std::string(name)}; }
};

// The buffers the window shows, in one place: the snapshot says which
// channels and conversations the client knows; this list keeps what the user
// asked of them (a join on its way, a part or close, a conversation opened or
// closed) and the counters of each. Every question of which buffers there are
// and in what order is answered here, from the snapshot given; names compare
// under the snapshot's case mapping.
class BufferList {
public:
    // --- What happens to a buffer ---

    // The user opened a conversation (closed ones open again).
    void open_private(std::string_view nick);
    // The user closed a conversation that had `lines` lines so far: it stays
    // hidden until a later snapshot shows more of them.
    void close_private(std::string_view nick, std::uint64_t lines);
    // The user wants a closed or parted channel shown again.
    void reopen_channel(std::string_view name);
    // A JOIN was sent: the channel shows as joining until a snapshot lists it joined.
    void join_asked(std::string_view name);
    // The server refused the join.
    void join_refused(std::string_view name);
    // The user closed or parted the channel: it is hidden from now on, and
    // forgotten once the snapshot no longer lists it.
    void leave_asked(std::string_view name);
    // The PART could not be sent: the channel stays hidden while listed.
    void leave_not_sent(std::string_view name);
    // Tells a line in a listed buffer, after the lines the snapshot has of
    // it; the buffer keeps its newest `told_cap` such lines while it is listed.
    void tell(const client::StateSnapshot& snapshot, const BufferKey& key, client::MessageEntry line);
    // A command failed: what was asked of channels is forgotten.
    void forget_channel_requests();
    // The worker ended: what was asked of every buffer is forgotten.
    void forget_requests();
    // A new connection: nothing is kept.
    void clear() { *this = BufferList(); }
    // The buffer was looked at: its counters start again.
    void clear_activity(const BufferKey& key);
    // Adds to the buffer's counters, saturating: lines counted elsewhere
    // than in reconcile (a picture or a test of given figures).
    void count_lines(const BufferKey& key, Activity more);
    // Takes a new snapshot into account: counts the new lines of every shown
    // buffer (not the active one's), shows a closed conversation again when
    // someone wrote in it, forgets what the snapshot settled (joins done,
    // channels gone) and the counters of buffers no longer shown. `nick` is
    // the user's, for mentions.
    void reconcile(const client::StateSnapshot& snapshot, const std::optional<BufferKey>& active,
                   std::string_view nick);

    // --- What the window shows ---

    // Whether the sidebar lists the buffer.
    [[nodiscard]] bool exists(const client::StateSnapshot& snapshot, const BufferKey& key) const;
    // The sidebar's buffers in its order: the snapshot's shown channels, the
    // channels on their way that it does not list (sorted ignoring ASCII
    // case), then the conversations (sorted the same way).
    [[nodiscard]] std::vector<BufferKey> visible(const client::StateSnapshot& snapshot) const;
    // The same without copying names: `visit` takes each VisibleBuffer.
    template <class Visit>
    void for_each_visible(const client::StateSnapshot& snapshot, Visit&& visit) const;
    // The live conversations' nicknames, in the sidebar's order.
    [[nodiscard]] std::vector<std::string> private_chat_names(const client::StateSnapshot& snapshot) const;
    // The buffer as the sidebar spells it, when it lists it.
    [[nodiscard]] std::optional<BufferKey> find(const client::StateSnapshot& snapshot, const BufferKey& key) const;
    // The first entry of the sidebar, or none.
    [[nodiscard]] std::optional<BufferKey> fallback(const client::StateSnapshot& snapshot) const;
    // How a listed channel shows, or none when the sidebar does not list it.
    [[nodiscard]] std::optional<ChannelStanding> standing(const client::StateSnapshot& snapshot,
                                                          std::string_view channel) const;
    // The lines the window told in the buffer, oldest first; empty when none.
    [[nodiscard]] const std::vector<ToldLine>& told_lines(const BufferKey& key) const;
    // The counters of one buffer; zero when it has none.
    [[nodiscard]] Activity activity_of(const BufferKey& key) const;
    // The sums over every buffer.
    [[nodiscard]] std::pair<std::uint64_t, std::uint64_t> unread_and_mentions() const;

    // No name is in two states at once (for tests and checks).
    [[nodiscard]] bool consistent() const;

    bool operator==(const BufferList&) const = default;

private:
    using NameSet = std::unordered_set<std::string, client::NameHash, client::NameEqual>;
    template <class T>
    using NameMap = std::unordered_map<std::string, T, client::NameHash, client::NameEqual>;

    [[nodiscard]] bool channel_shown(std::string_view name) const;
    [[nodiscard]] bool private_closed(std::string_view nick) const { return closed_privates.contains(nick); }
    [[nodiscard]] const NameMap<Activity>& activity_map(BufferKind kind) const {
        return kind == BufferKind::Channel ? channel_activity : private_activity;
    }
    NameMap<Activity>& activity_map(BufferKind kind) {
        return kind == BufferKind::Channel ? channel_activity : private_activity;
    }
    NameMap<std::uint64_t>& seen_map(BufferKind kind) {
        return kind == BufferKind::Channel ? channel_seen_counts : private_seen_counts;
    }
    void forget_counts(BufferKind kind, std::string_view name);
    void track_activity(BufferKind kind, std::string_view name, const client::MessageHistory& lines,
                        std::uint64_t total_lines, bool is_active, std::string_view own_nick);
    // The sets and maps fold names under `mapping`: a new one builds them again.
    void use_case_mapping(client::CaseMapping mapping);

    client::CaseMapping mapping = client::default_case_mapping;
    // Conversations the user opened, possibly not in the snapshot yet, in
    // the order opened; never one of closed_privates.
    std::vector<std::string> open_privates;
    // Channels whose JOIN was sent and that the snapshot does not list as joined yet.
    NameSet joining_channels;
    // Channels whose PART was sent and that the snapshot still lists; each is closed too.
    NameSet leaving_channels;
    // Channels the user closed or parted, hidden while the snapshot still lists them.
    NameSet closed_channels;
    NameSet closed_privates;
    // The running line count each closed conversation had when it was closed.
    NameMap<std::uint64_t> closed_private_counts;
    // Unread and mention counters, and the lines of each buffer already
    // counted (by the running line count), for channels and conversations.
    NameMap<Activity> channel_activity;
    NameMap<Activity> private_activity;
    NameMap<std::uint64_t> channel_seen_counts;
    NameMap<std::uint64_t> private_seen_counts;
    NameMap<std::vector<ToldLine>> channel_told;
    NameMap<std::vector<ToldLine>> private_told;

public:
    static constexpr std::size_t told_cap = 100;
};

// Strict order of names with A-Z folded to a-z; every other byte compares as is.
[[nodiscard]] bool compare_ignore_ascii_case(std::string_view a, std::string_view b) noexcept;

template <class Visit>
void BufferList::for_each_visible(const client::StateSnapshot& snapshot, Visit&& visit) const {
    for (const client::ChannelState& channel : snapshot.channels) {
        if (!channel_shown(channel.name)) continue;
        ChannelStanding standing = ChannelStanding::Joined;
        if (!channel.joined) {
            standing = joining_channels.contains(channel.name) ? ChannelStanding::Joining
                       : channel.rejoin                        ? ChannelStanding::Rejoining
                                                               : ChannelStanding::NotJoined;
        }
        visit(VisibleBuffer{BufferKind::Channel, channel.name, standing, &channel});
    }
    std::vector<std::string_view> asked;
    for (const std::string& name : joining_channels) {
        // A listed one showed above.
        if (!client::find_channel(snapshot, name)) asked.push_back(name);
    }
    std::stable_sort(asked.begin(), asked.end(), compare_ignore_ascii_case);
    for (std::string_view name : asked) {
        visit(VisibleBuffer{BufferKind::Channel, name, ChannelStanding::Joining, nullptr});
    }
    const std::vector<std::string> privates = private_chat_names(snapshot);
    for (const std::string& nick : privates) {
        visit(VisibleBuffer{BufferKind::Private, nick, ChannelStanding::Joined, nullptr});
    }
}

}  // namespace velorin::gui

// Exact names: for telling one shown buffer from the next, not for finding one.
template <>
struct std::hash<velorin::gui::BufferKey> {
    std::size_t operator()(const velorin::gui::BufferKey& key) const noexcept {
        const std::size_t name_hash = std::hash<std::string_view>{}(key.name);
        return key.kind == velorin::gui::BufferKind::Channel ? name_hash : ~name_hash;
    }
};
