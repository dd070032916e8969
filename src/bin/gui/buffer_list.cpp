#include "bin/gui/buffer_list.hpp"

#include "bin/gui/activity.hpp"
#include "util/text.hpp"

#include <algorithm>
#include <limits>

namespace velorin::gui {

namespace {

using client::CaseMapping;
using client::NameEqual;
using client::NameHash;

void saturating_increment(std::uint32_t& count) {
    if (count < std::numeric_limits<std::uint32_t>::max()) ++count;
}

// Whether one of the newest `count` lines is someone's words: an event line
// alone (a quit, the link dropping) does not reopen a closed conversation.
bool has_words_since(const client::MessageHistory& lines, std::uint64_t count) {
    const std::size_t newest = static_cast<std::size_t>(std::min<std::uint64_t>(count, lines.size()));
    for (std::size_t i = lines.size() - newest; i < lines.size(); ++i) {
        if (lines[i].kind != client::LineKind::Event) return true;
    }
    return false;
}

// The names of one of a snapshot's lists, for many lookups in one go: open
// addressing over the names themselves, with no allocation per name (a
// snapshot may list tens of thousands).
class ListedNames {
public:
    template <class List, class NameOf>
    ListedNames(CaseMapping mapping, const List& list, NameOf name_of) : mapping_(mapping) {
        std::size_t capacity = 16;
        while (capacity < 2 * list.size()) capacity *= 2;
        slots_.assign(capacity, nullptr);
        for (const auto& item : list) insert(&name_of(item));
    }

    [[nodiscard]] bool contains(std::string_view name) const {
        for (std::size_t at = home(name); slots_[at]; at = next(at)) {
            if (client::same_name(mapping_, *slots_[at], name)) return true;
        }
        return false;
    }

private:
    void insert(const std::string* name) {
        std::size_t at = home(*name);
        while (slots_[at] && !client::same_name(mapping_, *slots_[at], *name)) at = next(at);
        slots_[at] = name;
    }
    [[nodiscard]] std::size_t home(std::string_view name) const {
        return client::name_hash(mapping_, name) & (slots_.size() - 1);
    }
    [[nodiscard]] std::size_t next(std::size_t at) const { return (at + 1) & (slots_.size() - 1); }

    CaseMapping mapping_;
    std::vector<const std::string*> slots_;
};

template <class Container>
Container refolded(const Container& old, CaseMapping mapping) {
    Container fresh(old.bucket_count(), NameHash{mapping}, NameEqual{mapping});
    for (const auto& entry : old) fresh.insert(entry);
    return fresh;
}

}  // namespace

bool compare_ignore_ascii_case(std::string_view a, std::string_view b) noexcept {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(ascii_lower(x)) < static_cast<unsigned char>(ascii_lower(y));
    });
}

void BufferList::use_case_mapping(CaseMapping next) {
    if (next == mapping) return;
    mapping = next;
    joining_channels = refolded(joining_channels, next);
    leaving_channels = refolded(leaving_channels, next);
    closed_channels = refolded(closed_channels, next);
    closed_privates = refolded(closed_privates, next);
    closed_private_counts = refolded(closed_private_counts, next);
    channel_activity = refolded(channel_activity, next);
    private_activity = refolded(private_activity, next);
    channel_seen_counts = refolded(channel_seen_counts, next);
    private_seen_counts = refolded(private_seen_counts, next);
    channel_told = refolded(channel_told, next);
    private_told = refolded(private_told, next);
    // Names the new mapping makes one are one conversation.
    std::vector<std::string> opened;
    for (std::string& nick : open_privates) {
        const bool known = std::ranges::any_of(opened, [&](const std::string& o) { return client::same_name(next, o, nick); });
        if (!known) opened.push_back(std::move(nick));
    }
    open_privates = std::move(opened);
}

void BufferList::open_private(std::string_view nick) {
    closed_privates.erase(std::string(nick));
    closed_private_counts.erase(std::string(nick));
    const bool opened = std::ranges::any_of(open_privates, [&](const std::string& o) {
        return client::same_name(mapping, o, nick);
    });
    if (!opened) open_privates.emplace_back(nick);
}

void BufferList::close_private(std::string_view nick, std::uint64_t lines) {
    std::erase_if(open_privates, [&](const std::string& o) { return client::same_name(mapping, o, nick); });
    closed_privates.emplace(nick);
    closed_private_counts.insert_or_assign(std::string(nick), lines);
    forget_counts(BufferKind::Private, nick);
}

void BufferList::reopen_channel(std::string_view name) {
    closed_channels.erase(std::string(name));
    leaving_channels.erase(std::string(name));
}

void BufferList::join_asked(std::string_view name) {
    reopen_channel(name);
    joining_channels.emplace(name);
}

void BufferList::join_refused(std::string_view name) { joining_channels.erase(std::string(name)); }

void BufferList::leave_asked(std::string_view name) {
    joining_channels.erase(std::string(name));
    leaving_channels.emplace(name);
    closed_channels.emplace(name);
    forget_counts(BufferKind::Channel, name);
}

void BufferList::leave_not_sent(std::string_view name) { leaving_channels.erase(std::string(name)); }

void BufferList::forget_channel_requests() {
    joining_channels.clear();
    leaving_channels.clear();
    closed_channels.clear();
}

void BufferList::forget_requests() {
    forget_channel_requests();
    closed_privates.clear();
    closed_private_counts.clear();
}

void BufferList::tell(const client::StateSnapshot& snapshot, const BufferKey& key, client::MessageEntry line) {
    std::uint64_t after = 0;
    if (key.kind == BufferKind::Channel) {
        if (const client::ChannelState* channel = client::find_channel(snapshot, key.name)) after = channel->total_lines;
    } else if (const client::PrivateConversation* chat = client::find_private(snapshot, key.name)) {
        after = chat->total_lines;
    }
    std::vector<ToldLine>& lines = (key.kind == BufferKind::Channel ? channel_told : private_told)[key.name];
    lines.push_back(ToldLine{after, std::move(line)});
    if (lines.size() > told_cap) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(told_cap));
}

const std::vector<ToldLine>& BufferList::told_lines(const BufferKey& key) const {
    static const std::vector<ToldLine> none;
    const NameMap<std::vector<ToldLine>>& told = key.kind == BufferKind::Channel ? channel_told : private_told;
    const auto found = told.find(key.name);
    return found == told.end() ? none : found->second;
}

void BufferList::clear_activity(const BufferKey& key) { activity_map(key.kind).erase(key.name); }

void BufferList::count_lines(const BufferKey& key, Activity more) {
    Activity& counts = activity_map(key.kind)[key.name];
    const auto add = [](std::uint32_t& count, std::uint32_t extra) {
        count = extra > std::numeric_limits<std::uint32_t>::max() - count ? std::numeric_limits<std::uint32_t>::max()
                                                                          : count + extra;
    };
    add(counts.unread, more.unread);
    add(counts.mentions, more.mentions);
}

void BufferList::forget_counts(BufferKind kind, std::string_view name) {
    activity_map(kind).erase(std::string(name));
    seen_map(kind).erase(std::string(name));
}

bool BufferList::channel_shown(std::string_view name) const {
    return closed_channels.empty() || !closed_channels.contains(name);
}

// Counts the lines from others (not the user's own, nor the server's echo of
// them) that a buffer received since its last snapshot: unread for every
// buffer but the active one, and mentions of the own nickname in channels.
// New lines are found by the buffer's running line count (`total_lines`), not
// by positions in the history, so they keep counting once the history holds
// its 1000 lines. A channel seen for the first time, or a conversation first
// seen while active, starts with its lines counted as seen; a count below the
// one stored (a new connection) starts again from the first line.
namespace {

// What the server said to the user in a buffer counts like a message there.
bool counts_as_message(const client::MessageEntry& line) {
    if (line.kind == client::LineKind::Other) return true;
    if (line.kind != client::LineKind::Event) return false;
    return line.event == client::LineEvent::ServerReply || line.event == client::LineEvent::Away ||
           line.event == client::LineEvent::JoinRefused || line.event == client::LineEvent::Invite;
}

}  // namespace

void BufferList::track_activity(BufferKind kind, std::string_view name, const client::MessageHistory& lines,
                                std::uint64_t total_lines, bool is_active, std::string_view own_nick) {
    NameMap<std::uint64_t>& seen_counts = seen_map(kind);
    std::uint64_t start = 0;
    auto seen = seen_counts.find(name);
    if (seen != seen_counts.end()) {
        start = seen->second;
        // Nothing new: the usual case for most buffers of a snapshot.
        if (start == total_lines) return;
    } else if (kind == BufferKind::Channel || is_active) {
        start = total_lines;
    }
    if (start > total_lines) start = 0;

    // The history holds only the newest lines; lines it already dropped
    // cannot be looked at and go uncounted.
    const std::uint64_t fresh = std::min<std::uint64_t>(total_lines - start, lines.size());
    if (!is_active) {
        const std::string_view own = trim(own_nick);
        NameMap<Activity>& activity = activity_map(kind);
        for (std::size_t i = lines.size() - static_cast<std::size_t>(fresh); i < lines.size(); ++i) {
            const client::MessageEntry& line = lines[i];
            // With echo-message the user's own lines come back from the server.
            if (!counts_as_message(line) || (!own.empty() && client::same_name(mapping, line.sender, own))) {
                continue;
            }
            auto found = activity.find(name);
            if (found == activity.end()) found = activity.emplace(std::string(name), Activity{}).first;
            saturating_increment(found->second.unread);
            if (kind == BufferKind::Channel && mentions_nick(line.text, own_nick)) {
                saturating_increment(found->second.mentions);
            }
        }
    }
    if (seen != seen_counts.end()) {
        seen->second = total_lines;
    } else {
        seen_counts.emplace(std::string(name), total_lines);
    }
}

void BufferList::reconcile(const client::StateSnapshot& snapshot, const std::optional<BufferKey>& active,
                           std::string_view nick) {
    use_case_mapping(snapshot.case_mapping);
    const auto is_active = [&](BufferKind kind, std::string_view name) {
        return active && active->kind == kind && client::same_name(mapping, active->name, name);
    };

    for (const client::ChannelState& channel : snapshot.channels) {
        if (!channel_shown(channel.name)) continue;
        track_activity(BufferKind::Channel, channel.name, channel.messages, channel.total_lines,
                       is_active(BufferKind::Channel, channel.name), nick);
    }
    for (const client::PrivateConversation& chat : snapshot.private_chats) {
        const bool active_chat = is_active(BufferKind::Private, chat.nick);
        if (!private_closed(chat.nick)) {
            track_activity(BufferKind::Private, chat.nick, chat.messages, chat.total_lines, active_chat, nick);
            continue;
        }
        const auto closed = closed_private_counts.find(chat.nick);
        if (closed != closed_private_counts.end() && closed->second < chat.total_lines &&
            has_words_since(chat.messages, chat.total_lines - closed->second)) {
            // New lines since the user closed it: show it again, counting only those.
            const std::uint64_t seen = closed->second;
            closed_privates.erase(chat.nick);
            closed_private_counts.erase(closed);
            private_seen_counts.insert_or_assign(chat.nick, seen);
            track_activity(BufferKind::Private, chat.nick, chat.messages, chat.total_lines, active_chat, nick);
        }
    }

    const ListedNames listed(mapping, snapshot.channels, [](const client::ChannelState& c) -> const std::string& {
        return c.name;
    });
    if (!joining_channels.empty()) {
        // A channel listed but not joined (kicked, or lost with the link) is
        // still on its way until the server confirms the join.
        std::erase_if(joining_channels, [&](const std::string& name) {
            if (!listed.contains(name)) return false;
            const client::ChannelState* channel = client::find_channel(snapshot, name);
            return channel && channel->joined;
        });
    }
    std::erase_if(leaving_channels, [&](const std::string& name) { return !listed.contains(name); });
    std::erase_if(closed_channels, [&](const std::string& name) { return !listed.contains(name); });

    const ListedNames listed_chats(mapping, snapshot.private_chats,
                                   [](const client::PrivateConversation& c) -> const std::string& { return c.nick; });
    const auto channel_live = [&](const auto& entry) {
        return joining_channels.contains(entry.first) || (listed.contains(entry.first) && channel_shown(entry.first));
    };
    const auto private_live = [&](const auto& entry) {
        if (private_closed(entry.first)) return false;
        return listed_chats.contains(entry.first) || std::ranges::any_of(open_privates, [&](const std::string& o) {
                   return client::same_name(mapping, o, entry.first);
               });
    };
    std::erase_if(channel_activity, [&](const auto& entry) { return !channel_live(entry); });
    std::erase_if(channel_seen_counts, [&](const auto& entry) { return !channel_live(entry); });
    std::erase_if(private_activity, [&](const auto& entry) { return !private_live(entry); });
    std::erase_if(private_seen_counts, [&](const auto& entry) { return !private_live(entry); });
    std::erase_if(channel_told, [&](const auto& entry) { return !channel_live(entry); });
    std::erase_if(private_told, [&](const auto& entry) { return !private_live(entry); });
}

bool BufferList::exists(const client::StateSnapshot& snapshot, const BufferKey& key) const {
    return find(snapshot, key).has_value();
}

std::optional<BufferKey> BufferList::find(const client::StateSnapshot& snapshot, const BufferKey& key) const {
    if (key.kind == BufferKind::Private) {
        if (private_closed(key.name)) return std::nullopt;
        if (const client::PrivateConversation* chat = client::find_private(snapshot, key.name)) {
            return BufferKey::private_chat(chat->nick);
        }
        const auto opened = std::ranges::find_if(open_privates, [&](const std::string& o) {
            return client::same_name(mapping, o, key.name);
        });
        if (opened == open_privates.end()) return std::nullopt;
        return BufferKey::private_chat(*opened);
    }
    if (const client::ChannelState* channel = client::find_channel(snapshot, key.name)) {
        if (!channel_shown(channel->name)) return std::nullopt;
        return BufferKey::channel(channel->name);
    }
    const auto joining = joining_channels.find(key.name);
    if (joining == joining_channels.end()) return std::nullopt;
    return BufferKey::channel(*joining);
}

std::vector<BufferKey> BufferList::visible(const client::StateSnapshot& snapshot) const {
    std::vector<BufferKey> keys;
    for_each_visible(snapshot, [&](const VisibleBuffer& buffer) { keys.push_back(buffer.key()); });
    return keys;
}

std::vector<std::string> BufferList::private_chat_names(const client::StateSnapshot& snapshot) const {
    std::vector<std::string> names;
    for (const client::PrivateConversation& chat : snapshot.private_chats) {
        if (!private_closed(chat.nick)) names.push_back(chat.nick);
    }
    for (const std::string& nick : open_privates) {
        // Listed already, under any spelling.
        if (!client::find_private(snapshot, nick)) names.push_back(nick);
    }
    std::ranges::stable_sort(names, compare_ignore_ascii_case);
    return names;
}

std::optional<BufferKey> BufferList::fallback(const client::StateSnapshot& snapshot) const {
    std::optional<BufferKey> first;
    // The first entry alone: the rest of the walk is cheap, and rare.
    for_each_visible(snapshot, [&](const VisibleBuffer& buffer) {
        if (!first) first = buffer.key();
    });
    return first;
}

std::optional<ChannelStanding> BufferList::standing(const client::StateSnapshot& snapshot,
                                                    std::string_view name) const {
    if (const client::ChannelState* channel = client::find_channel(snapshot, name)) {
        if (!channel_shown(channel->name)) return std::nullopt;
        if (channel->joined) return ChannelStanding::Joined;
        if (joining_channels.contains(name)) return ChannelStanding::Joining;
        return channel->rejoin ? ChannelStanding::Rejoining : ChannelStanding::NotJoined;
    }
    if (joining_channels.contains(name)) return ChannelStanding::Joining;
    return std::nullopt;
}

Activity BufferList::activity_of(const BufferKey& key) const {
    const NameMap<Activity>& activity = activity_map(key.kind);
    const auto found = activity.find(key.name);
    return found == activity.end() ? Activity{} : found->second;
}

std::pair<std::uint64_t, std::uint64_t> BufferList::unread_and_mentions() const {
    std::uint64_t unread = 0;
    std::uint64_t mentions = 0;
    for (const NameMap<Activity>* map : {&channel_activity, &private_activity}) {
        for (const auto& [name, counts] : *map) {
            unread += counts.unread;
            mentions += counts.mentions;
        }
    }
    return {unread, mentions};
}

bool BufferList::consistent() const {
    const auto opened = [&](std::string_view nick) {
        return std::ranges::count_if(open_privates, [&](const std::string& o) { return client::same_name(mapping, o, nick); });
    };
    for (const std::string& name : joining_channels) {
        if (closed_channels.contains(name) || leaving_channels.contains(name)) return false;
    }
    for (const std::string& name : leaving_channels) {
        if (!closed_channels.contains(name)) return false;
    }
    for (const std::string& nick : open_privates) {
        if (opened(nick) != 1 || closed_privates.contains(nick)) return false;
    }
    for (const auto& [nick, lines] : closed_private_counts) {
        if (!closed_privates.contains(nick)) return false;
    }
    return true;
}

}  // namespace velorin::gui
