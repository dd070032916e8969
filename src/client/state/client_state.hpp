#pragma once

#include "client/events/events.hpp"
#include "client/joins.hpp"
#include "client/state/channel.hpp"
#include "client/state/history.hpp"
#include "client/state/private.hpp"
#include "client/state/server_support.hpp"
#include "client/state/shared_list.hpp"
#include "util/keyed_hash.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velorin::client {

// What WHOIS replies said about one nickname.
struct WhoisInfo {
    std::string nick;
    std::optional<std::string> username;
    std::optional<std::string> host;
    std::optional<std::string> realname;
    std::optional<std::string> server;
    std::optional<std::string> server_info;
    std::optional<std::string> account;
    std::vector<std::string> channels;
    std::optional<std::uint64_t> idle_seconds;
    std::optional<std::uint64_t> signon;
    bool is_operator = false;
    bool secure = false;
    bool complete = false;

    WhoisInfo() = default;
    explicit WhoisInfo(std::string nick) : nick(std::move(nick)) {}

    bool operator==(const WhoisInfo&) const = default;
};

// One RPL_LIST line.
struct ChannelListEntry {
    std::string channel;
    std::string topic;
    std::uint32_t users = 0;

    bool operator==(const ChannelListEntry&) const = default;
};

// The results of the last channel listing: in arrival order, at most one
// entry per channel name. It also keeps the entries sorted by name in blocks
// that snapshots share, so an entry that arrives during a long listing costs
// one block and not a copy of the whole list.
class ChannelListing {
public:
    [[nodiscard]] std::size_t size() const { return arrival_.size(); }
    [[nodiscard]] bool empty() const { return arrival_.empty(); }
    // The entry at that arrival position.
    [[nodiscard]] const ChannelListEntry& operator[](std::size_t index) const { return *arrival_[index]; }
    [[nodiscard]] const ChannelListEntry* find(std::string_view channel) const;

    void clear();
    // Replaces the entry of the same channel in place, else appends.
    void upsert(ChannelListEntry entry);
    [[nodiscard]] SharedList<ChannelListEntry> sorted() const;

private:
    using Entry = std::shared_ptr<const ChannelListEntry>;
    void insert_sorted(const Entry& entry);

    std::vector<Entry> arrival_;
    std::unordered_map<std::string, std::size_t> position_;
    SharedList<ChannelListEntry>::Blocks sorted_blocks_;
    mutable std::optional<SharedList<ChannelListEntry>> sorted_;
};

// For each nickname, folded by the server's case mapping, the channels it is a
// member of: a quit or a nickname change finds its channels here instead of
// in every member list.
class MemberChannels {
public:
    // The member joined the channel; it was not in it.
    void add(std::string folded_nick, std::string_view channel);
    // The member left the channel.
    void remove(std::string_view folded_nick, std::string_view channel);
    // The member left every channel.
    void remove_all(std::string_view folded_nick);
    // The nickname's channels go to the new one; a channel where both were
    // is listed once.
    void rename(std::string_view old_folded, std::string new_folded);
    // The channels, in name order.
    [[nodiscard]] std::vector<std::string> channels(std::string_view folded_nick) const;
    // Calls `visit` with each channel, in no order; `visit` must not change this index.
    template <class Visit>
    void for_each(std::string_view folded_nick, Visit&& visit) const {
        const auto found = channels_.find(folded_nick);
        if (found == channels_.end()) return;
        visit(found->second.first);
        for (const std::string& channel : found->second.more) visit(channel);
    }
    void clear() { channels_.clear(); }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return keyed_hash(text); }
    };
    // Most nicknames share one channel with us: that one needs no list.
    struct Channels {
        std::string first;
        std::vector<std::string> more;
    };
    std::unordered_map<std::string, Channels, Hash, std::equal_to<>> channels_;
};

// Everything the client core knows about one connection.
//
// Channels, conversations and WHOIS entries are held through shared pointers
// to values that never change: snapshots share them. Change them only through
// get_or_create_channel, get_or_create_private and get_or_create_whois, which
// put a fresh copy in place and return it; the reference they return stays
// valid until the next of those calls or the next snapshot. The maps are
// keyed by the name folded under the server's case mapping, so two spellings
// of one name are one entry (named as it was first met), and ordered by that
// key, the order snapshots list them in. Members join and
// leave channels only through the functions below, which keep
// `member_channels` in step.
struct ClientState {
    std::optional<std::string> nick;
    std::map<std::string, std::shared_ptr<const ChannelState>, std::less<>> channels;
    std::map<std::string, std::shared_ptr<const PrivateConversation>, std::less<>> private_chats;
    std::map<std::string, std::shared_ptr<const WhoisInfo>, std::less<>> whois;
    ChannelListing channel_list;
    bool channel_list_complete = false;
    ServerSupport server_support;
    // Channels asked for and not joined yet, by folded name: a JOIN on its
    // way, or one to send at the next welcome.
    std::map<std::string, JoinRequest, std::less<>> pending_joins;
    // The link dropped and no welcome has come since.
    bool link_lost = false;
    MemberChannels member_channels;
};

[[nodiscard]] ClientState new_client_state();

// Fills in what an incoming event needs from the state as it stood before
// the line, in this one place: the channels of a quit or a nickname change,
// the buffer a server's answer is told in, a "no such channel" that refuses
// a join, the channel a STATUSMSG target ("@#chan") names.
void complete_event(const ClientState& state, ClientEvent& event);

// Completes the event (complete_event), then reduces it into the state. The
// timestamp and msgid are the line's "time" and "msgid" tags, given to the
// lines the event stores; a message the history already holds under them
// (played back again) is not stored twice.
void apply_event(ClientState& state, ClientEvent& event, std::optional<std::string> timestamp,
                 std::optional<std::string> msgid = std::nullopt);
void apply_event(ClientState& state, ClientEvent&& event, std::optional<std::string> timestamp,
                 std::optional<std::string> msgid = std::nullopt);
// The same on a copy, for a caller that keeps its event as it was.
void apply_event(ClientState& state, const ClientEvent& event, std::optional<std::string> timestamp,
                 std::optional<std::string> msgid = std::nullopt);

// Reduces an event complete_event has already seen.
void reduce_event(ClientState& state, const ClientEvent& event, std::optional<std::string> timestamp,
                  std::optional<std::string> msgid = std::nullopt);

ChannelState& get_or_create_channel(ClientState& state, std::string_view name);
PrivateConversation& get_or_create_private(ClientState& state, std::string_view nick);
WhoisInfo& get_or_create_whois(ClientState& state, std::string_view nick);

[[nodiscard]] const ChannelState* find_channel(const ClientState& state, std::string_view name);
[[nodiscard]] const PrivateConversation* find_private(const ClientState& state, std::string_view nick);
[[nodiscard]] const WhoisInfo* find_whois(const ClientState& state, std::string_view nick);

// The channels (in name order) with a member of that nickname, in any case.
[[nodiscard]] std::vector<std::string> channels_with_member(const ClientState& state, std::string_view nick);

// Appends a line to the channel, creating it; the sender becomes a member.
void push_channel_message(ClientState& state, std::string_view channel, std::string sender, std::string text,
                          bool notice, bool action, LineKind kind, std::optional<std::string> timestamp);

// Appends a line to the conversation under that nickname, creating it.
void push_private_message(ClientState& state, std::string_view nick, std::string sender, std::string text,
                          bool notice, bool action, LineKind kind, std::optional<std::string> timestamp);

// The link dropped: the channels the user was in wait to be joined again at
// the next welcome, without members; the user's nickname is unknown until
// then; and a line in every channel and conversation says so, with what the
// server said of the end when it said something. A loss already marked
// changes nothing.
void mark_connection_lost(ClientState& state, std::string_view reason,
                          const std::optional<LinkEnding>& ending = std::nullopt);

// The line event that tells this ending.
[[nodiscard]] LineEvent line_event_of(LinkEnding::Cause cause) noexcept;

// The welcome after a loss: a line in every channel and conversation says so.
void mark_connection_back(ClientState& state);

// What to join again at a welcome: the channels the user was in when the link
// dropped, then the joins asked for and not answered, each with its key.
[[nodiscard]] std::vector<JoinRequest> channels_to_rejoin(const ClientState& state);

// A request without a key takes the one the state knows for the channel.
[[nodiscard]] JoinRequest with_known_key(const ClientState& state, JoinRequest request);

// Notes a JOIN the user asked for, so that its key is kept when the server
// confirms it, and it is asked for again after a loss. The request takes the
// key the state knows (with_known_key). Returns the request as noted.
JoinRequest note_join_request(ClientState& state, JoinRequest request);

// Whether a join of the channel was asked for and not answered.
[[nodiscard]] bool join_asked(const ClientState& state, std::string_view channel);

// Drops a channel the user is not in, and any join asked for it; false when
// nothing was dropped (the user is in it, or the state knows nothing of it).
bool forget_channel(ClientState& state, std::string_view name);

// Walks a mode string such as "+o-v" with its arguments in order; the
// server's PREFIX tells membership modes from channel modes.
void apply_channel_modes(ClientState& state, std::string_view channel, std::string_view modes,
                         const std::vector<std::string>& args);

}  // namespace velorin::client
