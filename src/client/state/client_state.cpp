/*
 * Updates the client's state from server events: apply_event first completes an event from the
 * current state (the channels a quitting or renamed nickname is in, a refused join, the buffer an
 * answer belongs to, status-channel targets), then reduce_event folds it into channels, private
 * conversations, whois entries and the channel listing. These maps are keyed by names folded under
 * the server's case mapping and hold shared values that are copied before they are edited.
 * member_channels indexes the channels of each folded nickname and is updated whenever a member
 * list gains or loses a nickname. Completion must run before reduction, because reduction removes
 * the members that completion looks up.
 */
#include "client/state/client_state.hpp"

#include "client/state/characters.hpp"
#include "util/overloaded.hpp"
#include "util/text.hpp"

#include <algorithm>

namespace velorin::client {
namespace {

// Puts a fresh copy of the stored value (or a new one, named as given) in
// place and returns it: the stored value may be shared with a snapshot and
// never changes. The maps are keyed by the folded name.
template <class T, class Map>
T& edit_entry(Map& map, CaseMapping mapping, std::string_view name) {
    // The entry keeps the name exactly as given when it was created, while the key is folded, so
    // "#Chat" and "#chat" reach the same entry under a mapping that folds case.
    std::string key = fold_name(mapping, name);
    auto found = map.find(key);
    if (found == map.end()) {
        auto fresh = std::make_shared<T>(std::string(name));
        T& ref = *fresh;
        map.emplace(std::move(key), std::move(fresh));
        return ref;
    }
    // Each call makes a new copy and replaces the stored pointer, so a reference returned by an
    // earlier call for the same name no longer reaches the stored value; take a new one after any
    // other edit of that entry.
    auto fresh = std::make_shared<T>(*found->second);
    T& ref = *fresh;
    found->second = std::move(fresh);
    return ref;
}

template <class Map>
auto find_entry(const Map& map, CaseMapping mapping, std::string_view name) -> decltype(map.begin()->second.get()) {
    auto found = map.find(fold_name(mapping, name));
    // nullptr when no entry has that folded name; nothing is created.
    return found == map.end() ? nullptr : found->second.get();
}

// Folds the keys of a map again under a new mapping. Names that the new
// mapping makes one are one entry: the first keeps its name, and takes the
// other's lines after its own.
template <class T, class Map, class NameOf, class Merge>
void refold_keys(Map& map, CaseMapping mapping, NameOf name_of, Merge merge) {
    Map refolded;
    // Entries are visited in the old map's key order, so "first" means first in that order;
    // try_emplace keeps the entry already placed under the new key.
    for (auto& [key, value] : map) {
        auto [found, added] = refolded.try_emplace(fold_name(mapping, name_of(*value)), value);
        if (!added) {
            // The kept value is copied before the merge, so a snapshot sharing it stays unchanged;
            // the merged-away value leaves the map.
            auto merged = std::make_shared<T>(*found->second);
            merge(*merged, *value);
            found->second = std::move(merged);
        }
    }
    map = std::move(refolded);
}

template <class T>
void append_lines(T& into, const T& from) {
    // Each line goes through push_line, so the receiving entry's total_lines grows by the number
    // of lines moved.
    for (const MessageEntry& line : from.messages) into.push_line(line);
}

// Mode letters that take an argument whichever the direction; "l" only when set.
bool takes_argument(std::string_view letter, bool adding) {
    // "+l 10" consumes an argument but "-l" does not; for "+kl secret 10" the key takes args[0]
    // and the limit args[1].
    if (letter == "l") return adding;
    // "o" and "v" reach this check only when the server's prefix table gives them no symbol,
    // because apply_channel_modes tests that table first.
    return letter == "I" || letter == "b" || letter == "e" || letter == "k" || letter == "o" || letter == "v";
}

std::string fold(const ClientState& state, std::string_view nick) {
    return fold_name(state.server_support.case_mapping, nick);
}

void ensure_member(ClientState& state, ChannelState& channel, std::string_view nick) {
    // The index gains the channel only when the member list actually gained the nickname, because
    // MemberChannels::add does not check for duplicates.
    if (channel.ensure_user(nick)) state.member_channels.add(fold(state, nick), channel.name);
}

void remove_member(ClientState& state, ChannelState& channel, std::string_view nick) {
    // Likewise, the index loses the channel only when a member was actually removed.
    if (channel.remove_user(nick)) state.member_channels.remove(fold(state, nick), channel.name);
}

void merge_names(ClientState& state, ChannelState& channel, const std::vector<ChannelUser>& reply) {
    for (const ChannelUser& member : reply) {
        // Only members the merge newly appended enter the index; a known member whose prefixes
        // change is already there.
        if (channel.merge_names_member(member)) state.member_channels.add(fold(state, member.nick), channel.name);
    }
}

// A new case mapping may make two names one: every key and member list is
// folded again and the index of channels by member built anew.
void apply_isupport(ClientState& state, const std::vector<std::string>& tokens) {
    const CaseMapping before = state.server_support.case_mapping;
    apply_isupport_tokens(state.server_support, tokens);
    const CaseMapping mapping = state.server_support.case_mapping;
    // An unchanged mapping leaves every key valid, so nothing is folded again.
    if (mapping == before) return;
    refold_keys<ChannelState>(state.channels, mapping, [](const ChannelState& c) { return c.name; },
                              append_lines<ChannelState>);
    refold_keys<PrivateConversation>(state.private_chats, mapping, [](const PrivateConversation& c) { return c.nick; },
                                     append_lines<PrivateConversation>);
    // Whois entries that fold together are not merged: the first in key order is kept whole and
    // the other is dropped.
    refold_keys<WhoisInfo>(state.whois, mapping, [](const WhoisInfo& w) { return w.nick; },
                           [](WhoisInfo&, const WhoisInfo&) {});
    std::map<std::string, JoinRequest, std::less<>> joins;
    // try_emplace keeps the first request when two channel names fold to one key.
    for (auto& [key, request] : state.pending_joins) joins.try_emplace(fold_name(mapping, request.channel), request);
    state.pending_joins = std::move(joins);
    state.member_channels.clear();
    // The index is rebuilt from scratch because its keys were folded under the old mapping and a
    // merged channel keeps only the first one's members; get_or_create_channel is called instead
    // of reading the entry so that each channel's member list is given the new mapping.
    for (const auto& entry : state.channels) {
        const ChannelState& channel = get_or_create_channel(state, entry.second->name);
        for (const ChannelUser& member : channel.users) state.member_channels.add(fold(state, member.nick), channel.name);
    }
}

bool is_own(const ClientState& state, std::string_view nick) {
    // False while no nickname is known, which is before registration and after the link is lost.
    return state.nick && same_name(state.server_support.case_mapping, *state.nick, nick);
}

// The tags of a received line that its stored line keeps.
struct LineTags {
    std::optional<std::string> time;
    std::optional<std::string> msgid;
};

MessageEntry received_line(std::string_view sender, std::string text, bool notice, bool action, const LineTags& tags) {
    MessageEntry line = new_message_entry(std::string(sender), std::move(text), notice, action, LineKind::Other, tags.time);
    // A line without a msgid tag stores an empty msgid.
    line.msgid = tags.msgid.value_or(std::string());
    return line;
}

void push_private_line(ClientState& state, std::string_view sender, std::string_view target, std::string text,
                       bool notice, bool action, const LineTags& tags) {
    // The server's echo of the user's own line names the user as sender; it
    // belongs to the conversation with the line's target.
    const bool own_echo = is_own(state, sender) && !target.empty();
    // An echoed line from the user to "bob" and a line from "bob" to the user both go to the
    // conversation with "bob".
    const std::string_view conversation = own_echo ? target : sender;
    MessageEntry line = received_line(sender, std::move(text), notice, action, tags);
    const bool tagged = tags.time.has_value();
    // A line that may be played back is looked up in the existing conversation; when
    // holds_played_back finds it there, nothing is stored and no entry is copied.
    if (may_be_played_back(line, tagged)) {
        const PrivateConversation* held = find_private(state, conversation);
        if (held && holds_played_back(held->messages, line, tagged)) return;
    }
    get_or_create_private(state, conversation).push_line(std::move(line));
}

void push_channel_line(ClientState& state, const std::string& channel, const std::string& nick, std::string text,
                       bool notice, bool action, const LineTags& tags) {
    MessageEntry line = received_line(nick, std::move(text), notice, action, tags);
    const bool tagged = tags.time.has_value();
    if (may_be_played_back(line, tagged)) {
        const ChannelState* held = find_channel(state, channel);
        // The same check for channels; a dropped line does not make its sender a member either.
        if (held && holds_played_back(held->messages, line, tagged)) return;
    }
    ChannelState& target = get_or_create_channel(state, channel);
    // The sender becomes a member, and enters the index, before the line is stored; ensure_user
    // skips an empty sender.
    ensure_member(state, target, nick);
    target.push_line(std::move(line));
}

void remove_everywhere(ClientState& state, const std::string& nick) {
    const std::string folded = fold(state, nick);
    // The channels come from the index, so only channels where the nickname is a member are copied
    // and edited.
    state.member_channels.for_each(folded, [&](const std::string& name) {
        // remove_user is called directly rather than remove_member, and the nickname's index entry
        // is dropped once after the walk instead of channel by channel inside it.
        get_or_create_channel(state, name).remove_user(nick);
    });
    state.member_channels.remove_all(folded);
}


std::string joined_words(std::string_view modes, const std::vector<std::string>& args) {
    std::string out(modes);
    // For modes "+ov" and args {"alice","bob"} the text is "+ov alice bob".
    for (const std::string& arg : args) out.append(" ").append(arg);
    return out;
}

// Drops every member, keeping the index of channels by member in step.
void clear_members(ClientState& state, ChannelState& channel) {
    // The index entries are removed before the list is replaced, while the members' nicknames can
    // still be read from it.
    for (const ChannelUser& member : channel.users) state.member_channels.remove(fold(state, member.nick), channel.name);
    // The empty list takes the server's current case mapping.
    channel.users = MemberList(state.server_support.case_mapping);
}

// The channel leaves the state, and its members the index.
void drop_channel(ClientState& state, std::string_view name) {
    const auto found = state.channels.find(fold(state, name));
    // An unknown channel leaves both the state and the index unchanged.
    if (found == state.channels.end()) return;
    for (const ChannelUser& member : found->second->users) {
        state.member_channels.remove(fold(state, member.nick), found->second->name);
    }
    // The whole entry is removed, history included.
    state.channels.erase(found);
}

void user_joined(ClientState& state, const event::UserJoined& e, const std::optional<std::string>& timestamp) {
    ChannelState& channel = get_or_create_channel(state, e.channel);
    // Every joiner, the user included, becomes a member before the Join line is stored.
    ensure_member(state, channel, e.nick);
    if (is_own(state, e.nick)) {
        channel.joined = true;
        channel.rejoin = false;
        // What the channel had before is no longer known: the server tells
        // the topic right after the join, and says nothing when there is none.
        channel.topic.reset();
        if (auto asked = state.pending_joins.find(fold(state, e.channel)); asked != state.pending_joins.end()) {
            // A key in the pending request replaces the channel's key; a request without one
            // leaves the known key as it was.
            if (asked->second.key) channel.key = asked->second.key;
            // The answered request is removed, so channels_to_rejoin no longer lists it.
            state.pending_joins.erase(asked);
        }
    }
    channel.push_line(new_event_line(LineEvent::Join, e.nick, {}, timestamp));
}

// The user's own part ends the channel: it leaves the state, so the channel
// can be joined again like any other.
void user_parted(ClientState& state, const event::UserParted& e, const std::optional<std::string>& timestamp) {
    if (is_own(state, e.nick)) {
        // No Part line is stored, because the channel and its history leave the state.
        drop_channel(state, e.channel);
        return;
    }
    // A part by another nickname in a channel the state did not hold creates that channel, with
    // the line and no members.
    ChannelState& channel = get_or_create_channel(state, e.channel);
    remove_member(state, channel, e.nick);
    channel.push_line(new_event_line(LineEvent::Part, e.nick, e.reason.value_or(""), timestamp));
}

// A kick of the user keeps the channel, not joined, with its history: the
// user reads there who did it and why, and may join again.
void user_kicked(ClientState& state, const event::UserKicked& e, const std::optional<std::string>& timestamp) {
    ChannelState& channel = get_or_create_channel(state, e.channel);
    if (is_own(state, e.nick)) {
        channel.joined = false;
        // With rejoin false, channels_to_rejoin never lists this channel.
        channel.rejoin = false;
        clear_members(state, channel);
        // All members are dropped and the names list is marked incomplete, since membership stays
        // unknown until a later NAMES reply completes it.
        channel.names_complete = false;
        // The OwnKick line is sent by the kicker and carries the reason as its text.
        channel.push_line(new_event_line(LineEvent::OwnKick, e.by, e.reason.value_or(""), timestamp));
        return;
    }
    remove_member(state, channel, e.nick);
    // The Kick line is sent by the kicker and carries the kicked nickname as its extra field.
    channel.push_line(new_event_line(LineEvent::Kick, e.by, e.reason.value_or(""), timestamp, e.nick));
}

// Told in every channel the nickname was in (found by complete_event), and
// in the conversation with it.
void user_quit(ClientState& state, const event::UserQuit& e, const std::optional<std::string>& timestamp) {
    const MessageEntry line = new_event_line(LineEvent::Quit, e.nick, e.reason.value_or(""), timestamp);
    // e.channels must already be filled at this point, because remove_everywhere empties the index
    // that lists them.
    for (const std::string& name : e.channels) {
        get_or_create_channel(state, name).push_line(line);
    }
    remove_everywhere(state, e.nick);
    // find_private is checked first, so a quit never creates a conversation with that nickname.
    if (find_private(state, e.nick)) get_or_create_private(state, e.nick).push_line(line);
}

void change_nick(ClientState& state, const event::NickChanged& change, const std::optional<std::string>& timestamp) {
    const MessageEntry line =
        new_event_line(LineEvent::NickChange, change.old_nick, {}, timestamp, change.new_nick);
    // The user's own nickname follows the change, so later is_own checks match the new one.
    if (is_own(state, change.old_nick)) state.nick = change.new_nick;
    const std::string old_folded = fold(state, change.old_nick);
    for (const std::string& name : change.channels) {
        ChannelState& renamed = get_or_create_channel(state, name);
        renamed.rename_user(change.old_nick, change.new_nick);
        renamed.push_line(line);
    }
    std::string new_folded = fold(state, change.new_nick);
    // Under a mapping that folds case, "Bob" becoming "BOB" keeps the same folded key, and the
    // index stays as it is.
    if (new_folded != old_folded) state.member_channels.rename(old_folded, std::move(new_folded));
    auto moved = state.private_chats.find(old_folded);
    if (moved == state.private_chats.end()) return;
    // The conversation is copied, renamed and given the line, then stored under the new folded
    // name; an existing conversation under that name is replaced by it, and when both names fold
    // alike the same key gets the renamed copy.
    auto conversation = std::make_shared<PrivateConversation>(*moved->second);
    conversation->nick = change.new_nick;
    conversation->push_line(line);
    state.private_chats.erase(moved);
    state.private_chats.insert_or_assign(fold(state, change.new_nick), std::move(conversation));
}

// The buffer the state has for a name a server's answer is about: the
// channel of that name, else the conversation with that nickname.
std::optional<std::string> buffer_named(const ClientState& state, const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    if (is_channel_name(*name)) {
        // A channel name that the state does not hold names no buffer.
        if (const ChannelState* channel = find_channel(state, *name)) return channel->name;
        return std::nullopt;
    }
    // Likewise, a conversation is named only when one already exists; with no buffer, told_in
    // stays empty and reduce_event stores no line.
    if (const PrivateConversation* chat = find_private(state, *name)) return chat->nick;
    return std::nullopt;
}

// The answers whose first parameter names the channel or nickname they are
// about; the others (an unknown command, a missing parameter, a bad mode,
// no privileges) name no buffer and are told where the user is.
bool names_a_buffer(std::uint16_t code) {
    switch (code) {
        case 401:  // ERR_NOSUCHNICK       ":srv 401 me ghost :No such nick"
        case 403:  // ERR_NOSUCHCHANNEL    ":srv 403 me #nope :No such channel"
        case 404:  // ERR_CANNOTSENDTOCHAN ":srv 404 me #room :Cannot send to channel"
        case 406:  // ERR_WASNOSUCHNICK    ":srv 406 me ghost :There was no such nickname"
        case 442:  // ERR_NOTONCHANNEL     ":srv 442 me #room :You're not on that channel"
        case 482:  // ERR_CHANOPRIVSNEEDED ":srv 482 me #room :You're not channel operator"
            return true;
        default:
            return false;
    }
}

void push_buffer_line(ClientState& state, const std::string& buffer, MessageEntry line) {
    // Whether the buffer is a channel is decided by its name alone, and a missing buffer is
    // created.
    if (is_channel_name(buffer)) {
        get_or_create_channel(state, buffer).push_line(std::move(line));
    } else {
        get_or_create_private(state, buffer).push_line(std::move(line));
    }
}

// Messages to "@#chan" go to the channel's operators: they belong to #chan.
template <class Channel, class Private>
void to_status_channel(const ClientState& state, ClientEvent& event) {
    if (auto* line = std::get_if<Channel>(&event)) {
        // A channel line addressed with a status prefix stays a channel line under the bare
        // channel name.
        if (auto channel = state.server_support.status_channel(line->channel)) line->channel = std::string(*channel);
    } else if (auto* line = std::get_if<Private>(&event)) {
        if (auto channel = state.server_support.status_channel(line->target)) {
            // A private line whose target is a status channel becomes the matching channel event
            // with the same sender and text; the event is replaced, so the original target is not
            // kept.
            event = Channel{std::string(*channel), std::move(line->nick), std::move(line->text)};
        }
    }
}

// A line in every channel and conversation.
void tell_everywhere(ClientState& state, const MessageEntry& line) {
    // Each entry is copied through get_or_create, so the same line value is stored in every buffer
    // while earlier snapshots keep their old entries.
    for (auto& [key, channel] : state.channels) get_or_create_channel(state, channel->name).push_line(line);
    for (auto& [key, chat] : state.private_chats) get_or_create_private(state, chat->nick).push_line(line);
}

}  // namespace

void MemberChannels::add(std::string folded_nick, std::string_view channel) {
    // A nickname's first channel goes in `first` and later ones in `more`; nothing checks for
    // duplicates, so callers add a channel only once for each membership.
    auto [found, added] = channels_.try_emplace(std::move(folded_nick));
    if (added) {
        found->second.first = channel;
    } else {
        found->second.more.emplace_back(channel);
    }
}

void MemberChannels::remove(std::string_view folded_nick, std::string_view channel) {
    const auto found = channels_.find(folded_nick);
    if (found == channels_.end()) return;
    Channels& channels = found->second;
    std::vector<std::string>& more = channels.more;
    // When the first channel goes, the last of `more` takes its place, and the entry disappears
    // with its last channel; for first "#a" and more {"#b","#c"}, removing "#a" gives first "#c"
    // and more {"#b"}.
    if (channels.first == channel) {
        if (more.empty()) {
            channels_.erase(found);
            return;
        }
        channels.first = std::move(more.back());
        more.pop_back();
        return;
    }
    const auto at = std::find(more.begin(), more.end(), channel);
    // A channel that is not listed for the nickname leaves the entry unchanged.
    if (at == more.end()) return;
    *at = std::move(more.back());
    // Swapping with the last element and popping keeps the removal constant-time, but the order is
    // not kept.
    more.pop_back();
}

void MemberChannels::remove_all(std::string_view folded_nick) {
    if (const auto found = channels_.find(folded_nick); found != channels_.end()) channels_.erase(found);
}

void MemberChannels::rename(std::string_view old_folded, std::string new_folded) {
    const auto old_entry = channels_.find(old_folded);
    if (old_entry == channels_.end()) return;
    // The node is taken out first, so the old key is gone before the new one is looked up; when
    // the new key has no entry, the node is re-keyed and put back without copying its lists.
    auto moved = channels_.extract(old_entry);
    const auto held = channels_.find(new_folded);
    if (held == channels_.end()) {
        moved.key() = std::move(new_folded);
        channels_.insert(std::move(moved));
        return;
    }
    Channels& into = held->second;
    // When the new nickname already has channels, each old channel is added to it only if missing,
    // and the extracted node is released when the call returns.
    const auto add_once = [&](std::string& channel) {
        if (into.first != channel && std::find(into.more.begin(), into.more.end(), channel) == into.more.end()) {
            into.more.push_back(std::move(channel));
        }
    };
    add_once(moved.mapped().first);
    for (std::string& channel : moved.mapped().more) add_once(channel);
}

std::vector<std::string> MemberChannels::channels(std::string_view folded_nick) const {
    const auto found = channels_.find(folded_nick);
    if (found == channels_.end()) return {};
    std::vector<std::string> names;
    names.reserve(1 + found->second.more.size());
    names.push_back(found->second.first);
    names.insert(names.end(), found->second.more.begin(), found->second.more.end());
    // Sorted because removals change the stored order; the result is a copy, and empty for an
    // unknown nickname.
    std::sort(names.begin(), names.end());
    return names;
}

const ChannelListEntry* ChannelListing::find(std::string_view channel) const {
    auto found = position_.find(std::string(channel));
    // position_ gives the entry's index in arrival_; nullptr for a channel not in the listing.
    return found == position_.end() ? nullptr : arrival_[found->second].get();
}

void ChannelListing::clear() {
    arrival_.clear();
    position_.clear();
    sorted_blocks_.clear();
    // The cached sorted list is reset too, so the next sorted() call builds it from the now empty
    // blocks.
    sorted_.reset();
}

void ChannelListing::upsert(ChannelListEntry entry) {
    auto shared = std::make_shared<const ChannelListEntry>(std::move(entry));
    // A new channel is appended in arrival order; a repeated one replaces the earlier entry at the
    // position where it first arrived.
    auto [found, added] = position_.try_emplace(shared->channel, arrival_.size());
    if (added) {
        arrival_.push_back(shared);
    } else {
        arrival_[found->second] = shared;
    }
    // The entry is also placed in the sorted blocks, and the cached list is dropped so that
    // sorted() builds it again.
    insert_sorted(shared);
    sorted_.reset();
}

void ChannelListing::insert_sorted(const Entry& entry) {
    constexpr std::size_t largest_block = 256;
    using Block = SharedList<ChannelListEntry>::Block;
    // Blocks are shared and const: a block is copied, changed and put back, so a list returned
    // earlier by sorted() keeps the old blocks.
    const auto by_channel = [](const Entry& a, const std::string& name) { return a->channel < name; };

    if (sorted_blocks_.empty()) {
        sorted_blocks_.push_back(std::make_shared<const Block>(Block{entry}));
        return;
    }
    // The first block whose last name is not below the new one, else the last.
    auto block = std::lower_bound(sorted_blocks_.begin(), sorted_blocks_.end(), entry->channel,
                                  [](const auto& b, const std::string& name) { return b->back()->channel < name; });
    // A name after every block's last name makes lower_bound reach the end, and the last block
    // then takes it at its end.
    if (block == sorted_blocks_.end()) --block;

    // Copied, because the stored block is const and may be shared.
    Block items = **block;
    auto at = std::lower_bound(items.begin(), items.end(), entry->channel, by_channel);
    // A channel already in the block is replaced, not added twice.
    if (at != items.end() && (*at)->channel == entry->channel) {
        *at = entry;
    } else {
        items.insert(at, entry);
    }
    if (items.size() <= largest_block) {
        *block = std::make_shared<const Block>(std::move(items));
        return;
    }
    // A block over 256 entries is cut in half: 257 entries become blocks of 128 and 129, and the
    // second is inserted right after the first, so the blocks stay in order.
    const auto half = items.begin() + static_cast<std::ptrdiff_t>(items.size() / 2);
    auto second = std::make_shared<const Block>(half, items.end());
    *block = std::make_shared<const Block>(items.begin(), half);
    sorted_blocks_.insert(block + 1, std::move(second));
}

SharedList<ChannelListEntry> ChannelListing::sorted() const {
    // Built on first use after a change and then cached; upsert and clear reset the cache.
    if (!sorted_) sorted_ = SharedList<ChannelListEntry>::from_blocks(sorted_blocks_);
    return *sorted_;
}

ClientState new_client_state() { return ClientState{}; }

std::vector<std::string> channels_with_member(const ClientState& state, std::string_view nick) {
    // Sorted channel names from the index, empty when the nickname is in no channel.
    return state.member_channels.channels(fold(state, nick));
}

ChannelState& get_or_create_channel(ClientState& state, std::string_view name) {
    ChannelState& channel = edit_entry<ChannelState>(state.channels, state.server_support.case_mapping, name);
    // A new channel takes the server's case mapping; a known one has it.
    channel.users.set_case_mapping(state.server_support.case_mapping);
    return channel;
}

PrivateConversation& get_or_create_private(ClientState& state, std::string_view nick) {
    return edit_entry<PrivateConversation>(state.private_chats, state.server_support.case_mapping, nick);
}

WhoisInfo& get_or_create_whois(ClientState& state, std::string_view nick) {
    return edit_entry<WhoisInfo>(state.whois, state.server_support.case_mapping, nick);
}

const ChannelState* find_channel(const ClientState& state, std::string_view name) {
    return find_entry(state.channels, state.server_support.case_mapping, name);
}

const PrivateConversation* find_private(const ClientState& state, std::string_view nick) {
    return find_entry(state.private_chats, state.server_support.case_mapping, nick);
}

const WhoisInfo* find_whois(const ClientState& state, std::string_view nick) {
    return find_entry(state.whois, state.server_support.case_mapping, nick);
}

void push_channel_message(ClientState& state, std::string_view channel, std::string sender, std::string text,
                          bool notice, bool action, LineKind kind, std::optional<std::string> timestamp) {
    ChannelState& target = get_or_create_channel(state, channel);
    // Folded before the sender is moved into the channel.
    std::string folded = fold(state, sender);
    if (target.push_channel_message(std::move(sender), std::move(text), notice, action, kind, std::move(timestamp))) {
        // The index gains the channel only when the sender was new to it.
        state.member_channels.add(std::move(folded), target.name);
    }
}

void push_private_message(ClientState& state, std::string_view nick, std::string sender, std::string text,
                          bool notice, bool action, LineKind kind, std::optional<std::string> timestamp) {
    // Unlike push_private_line, this stores the line without checking for a played-back copy.
    get_or_create_private(state, nick)
        .push_message(std::move(sender), std::move(text), notice, action, kind, std::move(timestamp));
}

void apply_channel_modes(ClientState& state, std::string_view channel, std::string_view modes,
                         const std::vector<std::string>& args) {
    // Letters before any sign count as set.
    bool adding = true;
    // arg advances for each letter that takes an argument, even past the end of args; after that,
    // the checks below find no argument.
    std::size_t arg = 0;
    for (std::string_view c : split_characters(modes)) {
        if (c == "+" || c == "-") {
            adding = c == "+";
            continue;
        }
        // A letter that the server maps to a membership prefix takes one argument, the nickname,
        // in either direction.
        if (const std::string* symbol = state.server_support.prefix_symbol_for(c)) {
            if (arg < args.size()) {
                const std::string& nick = args[arg];
                ChannelState& target = get_or_create_channel(state, channel);
                if (adding) {
                    // Setting a prefix first makes the nickname a member; removing one does not
                    // add the nickname.
                    ensure_member(state, target, nick);
                    target.users.edit_prefixes(nick, [&](std::string& prefixes) { add_character(prefixes, *symbol); });
                } else {
                    target.users.edit_prefixes(nick,
                                               [&](std::string& prefixes) { remove_character(prefixes, *symbol); });
                }
            }
            // Consumed even when the nickname is missing.
            ++arg;
            continue;
        }
        // Each letter looks the channel up again and creates it if it is unknown.
        ChannelState& target = get_or_create_channel(state, channel);
        if (adding) {
            target.add_mode(c);
        } else {
            target.remove_mode(c);
        }
        // The key is kept to join again with it after a loss.
        if (c == "k") {
            if (!adding) {
                target.key.reset();
            } else if (arg < args.size()) {
                // For "+k" with no argument left, the stored key is kept.
                target.key = args[arg];
            }
        }
        // With o and v mapped to prefixes, "+ov-k alice bob x" gives alice the o symbol and bob
        // the v symbol, then "-k" clears the key and consumes "x".
        if (takes_argument(c, adding)) ++arg;
    }
}

LineEvent line_event_of(LinkEnding::Cause cause) noexcept {
    switch (cause) {
        case LinkEnding::Cause::ServerError: return LineEvent::LinkClosedByServer;
        case LinkEnding::Cause::Killed: return LineEvent::Killed;
        case LinkEnding::Cause::PasswordRefused: return LineEvent::PasswordRefused;
        case LinkEnding::Cause::Banned: return LineEvent::BannedFromServer;
        case LinkEnding::Cause::NicknamesRefused: return LineEvent::NicknamesRefused;
    }
    // Reached only for a cause outside the listed ones, since each listed cause returns inside the
    // switch.
    return LineEvent::ConnectionLost;
}

void mark_connection_lost(ClientState& state, std::string_view reason, const std::optional<LinkEnding>& ending) {
    // A second loss before mark_connection_back adds nothing.
    if (state.link_lost) return;
    state.link_lost = true;
    // With no nickname, is_own stays false until the next Registered event.
    state.nick.reset();
    // No channel has members until it is joined again: the index goes whole,
    // rather than member by member (the user alone is in every channel).
    for (auto& [key, stored] : state.channels) {
        // A channel that is not joined and has no members is left uncopied.
        if (!stored->joined && stored->users.empty()) continue;
        ChannelState& channel = get_or_create_channel(state, stored->name);
        if (channel.joined) {
            channel.joined = false;
            // Only joined channels are marked for rejoin; a channel the user was kicked from keeps
            // rejoin false.
            channel.rejoin = true;
            channel.names_complete = false;
        }
        // Every channel that reaches this point has its member list emptied, including one that is
        // not joined but still had members.
        channel.users = MemberList(state.server_support.case_mapping);
    }
    state.member_channels.clear();
    if (ending) {
        // With a known ending, the line carries its cause, who caused it and its text; otherwise
        // it carries the given reason.
        tell_everywhere(state, new_event_line(line_event_of(ending->cause), ending->by, ending->text, std::nullopt));
    } else {
        tell_everywhere(state, new_event_line(LineEvent::ConnectionLost, {}, std::string(reason), std::nullopt));
    }
}

void mark_connection_back(ClientState& state) {
    // Only a loss recorded by mark_connection_lost is answered with a line.
    if (!state.link_lost) return;
    state.link_lost = false;
    tell_everywhere(state, new_event_line(LineEvent::ConnectionBack, {}, {}, std::nullopt));
}

std::vector<JoinRequest> channels_to_rejoin(const ClientState& state) {
    std::vector<JoinRequest> requests;
    for (const auto& [key, channel] : state.channels) {
        // A channel with a pending request is skipped here because that request is added below, so
        // no channel is asked for twice.
        if (!channel->joined && channel->rejoin && !state.pending_joins.contains(key)) {
            requests.push_back(JoinRequest{channel->name, channel->key});
        }
    }
    // Pending requests follow the channels to rejoin, in folded-name order.
    for (const auto& [name, request] : state.pending_joins) requests.push_back(request);
    return requests;
}

JoinRequest with_known_key(const ClientState& state, JoinRequest request) {
    // A channel kicked from, or lost with the link, opens with the key it had.
    if (const ChannelState* known = find_channel(state, request.channel); known && !request.key) {
        request.key = known->key;
    }
    return request;
}

JoinRequest note_join_request(ClientState& state, JoinRequest request) {
    request = with_known_key(state, std::move(request));
    // A later request for the same channel replaces the earlier one.
    state.pending_joins.insert_or_assign(fold(state, request.channel), request);
    return request;
}

bool join_asked(const ClientState& state, std::string_view channel) {
    return state.pending_joins.contains(fold(state, channel));
}

bool forget_channel(ClientState& state, std::string_view name) {
    const bool asked = state.pending_joins.erase(fold(state, name)) > 0;
    const ChannelState* found = find_channel(state, name);
    // A joined channel is kept, and the result then says only whether a pending request was
    // erased.
    if (!found || found->joined) return asked;
    // A channel that is not joined, such as one the user was kicked from, leaves the state with
    // its history, and the call returns true.
    drop_channel(state, name);
    return true;
}

void complete_event(const ClientState& state, ClientEvent& event) {
    using namespace event;
    if (auto* quit = std::get_if<UserQuit>(&event)) {
        // These lookups run before reduce_event, which removes the nickname from the index.
        quit->channels = channels_with_member(state, quit->nick);
    } else if (auto* renamed = std::get_if<NickChanged>(&event)) {
        renamed->channels = channels_with_member(state, renamed->old_nick);
    } else if (auto* error = std::get_if<ServerError>(&event)) {
        // "No such channel" for a channel the user asked to join ends that join.
        if (error->code == 403 && error->target && join_asked(state, *error->target)) {
            // The new event keeps the channel, the code and the message.
            event = JoinFailed{std::move(*error->target), error->code, std::move(error->message)};
        } else if (names_a_buffer(error->code)) {
            error->told_in = buffer_named(state, error->target);
        }
    } else if (auto* away = std::get_if<UserAway>(&event)) {
        if (!is_channel_name(away->nick)) away->told_in = buffer_named(state, away->nick);
    }
    if (auto* refused = std::get_if<JoinFailed>(&event)) {
        // Set for both converted and received JoinFailed events: true when the state holds the
        // channel, which is where reduce_event then stores the refusal.
        refused->told_in_channel = find_channel(state, refused->channel) != nullptr;
    }
    // Targets are rewritten only when the server advertised status prefixes.
    if (!state.server_support.status_prefixes.empty()) {
        to_status_channel<ChannelMessage, PrivateMessage>(state, event);
        to_status_channel<ChannelNotice, PrivateNotice>(state, event);
        to_status_channel<ChannelAction, PrivateAction>(state, event);
    }
}

void apply_event(ClientState& state, ClientEvent& event, std::optional<std::string> timestamp,
                 std::optional<std::string> msgid) {
    // The event is completed in place, so the caller sees the filled fields.
    complete_event(state, event);
    reduce_event(state, event, std::move(timestamp), std::move(msgid));
}

void apply_event(ClientState& state, ClientEvent&& event, std::optional<std::string> timestamp,
                 std::optional<std::string> msgid) {
    apply_event(state, event, std::move(timestamp), std::move(msgid));
}

void apply_event(ClientState& state, const ClientEvent& event, std::optional<std::string> timestamp,
                 std::optional<std::string> msgid) {
    // A const event is completed on a copy.
    ClientEvent completed = event;
    apply_event(state, completed, std::move(timestamp), std::move(msgid));
}

void reduce_event(ClientState& state, const ClientEvent& event, std::optional<std::string> timestamp,
                  std::optional<std::string> msgid) {
    using namespace event;
    // timestamp is copied rather than moved, because the event lines below still use it.
    const LineTags tags{timestamp, std::move(msgid)};
    std::visit(
        Overloaded{
            [&](const Registered& e) { state.nick = e.nick; },
            [&](const ISupport& e) { apply_isupport(state, e.tokens); },
            [&](const ChannelMessage& e) {
                push_channel_line(state, e.channel, e.nick, e.text, false, false, tags);
            },
            [&](const ChannelNotice& e) {
                push_channel_line(state, e.channel, e.nick, e.text, true, false, tags);
            },
            [&](const ChannelAction& e) {
                push_channel_line(state, e.channel, e.nick, e.text, false, true, tags);
            },
            [&](const PrivateMessage& e) {
                push_private_line(state, e.nick, e.target, e.text, false, false, tags);
            },
            [&](const PrivateNotice& e) {
                push_private_line(state, e.nick, e.target, e.text, true, false, tags);
            },
            [&](const PrivateAction& e) {
                push_private_line(state, e.nick, e.target, e.text, false, true, tags);
            },
            [&](const UserJoined& e) { user_joined(state, e, timestamp); },
            [&](const UserParted& e) { user_parted(state, e, timestamp); },
            [&](const UserKicked& e) { user_kicked(state, e, timestamp); },
            [&](const UserQuit& e) { user_quit(state, e, timestamp); },
            [&](const NickChanged& e) { change_nick(state, e, timestamp); },
            [&](const ChannelModeChanged& e) {
                // Modes are applied before the Mode line is stored; the line shows the letters and
                // arguments as received, for example "+o alice".
                apply_channel_modes(state, e.channel, e.modes, e.args);
                get_or_create_channel(state, e.channel)
                    .push_line(new_event_line(LineEvent::Mode, e.by, joined_words(e.modes, e.args), timestamp));
            },
            [&](const ChannelModes& e) { apply_channel_modes(state, e.channel, e.modes, e.args); },
            [&](const ChannelCreated& e) { get_or_create_channel(state, e.channel).created = e.created; },
            [&](const Topic& e) {
                ChannelState& channel = get_or_create_channel(state, e.channel);
                // An empty topic is how a server says the topic was cleared.
                if (e.topic.empty()) {
                    channel.topic.reset();
                } else {
                    channel.topic = e.topic;
                }
                // Only a change names who made it; the topic shown on joining does not.
                if (e.by) channel.push_line(new_event_line(LineEvent::Topic, *e.by, e.topic, timestamp));
            },
            [&](const ChannelListStart&) {
                // A new listing replaces the old one.
                state.channel_list.clear();
                state.channel_list_complete = false;
            },
            [&](const event::ChannelListEntry& e) {
                state.channel_list.upsert(client::ChannelListEntry{e.channel, e.topic, e.users});
            },
            [&](const ChannelListEnd&) { state.channel_list_complete = true; },
            [&](const NamesReply& e) {
                // merge_names keeps the member index in step, which
                // ChannelState::merge_names_members would not do.
                merge_names(state, get_or_create_channel(state, e.channel), e.members);
            },
            [&](const NamesEnd& e) { get_or_create_channel(state, e.channel).names_complete = true; },
            [&](const WhoisUser& e) {
                // Each whois reply copies the entry and fills only its own fields.
                WhoisInfo& info = get_or_create_whois(state, e.nick);
                info.username = e.username;
                info.host = e.host;
                info.realname = e.realname;
            },
            [&](const WhoisServer& e) {
                WhoisInfo& info = get_or_create_whois(state, e.nick);
                info.server = e.server;
                info.server_info = e.info;
            },
            [&](const WhoisOperator& e) { get_or_create_whois(state, e.nick).is_operator = true; },
            [&](const WhoisIdle& e) {
                WhoisInfo& info = get_or_create_whois(state, e.nick);
                info.idle_seconds = e.idle_seconds;
                info.signon = e.signon;
            },
            [&](const WhoisChannels& e) { get_or_create_whois(state, e.nick).channels = e.channels; },
            [&](const WhoisAccount& e) { get_or_create_whois(state, e.nick).account = e.account; },
            [&](const WhoisSecure& e) { get_or_create_whois(state, e.nick).secure = true; },
            [&](const WhoisEnd& e) { get_or_create_whois(state, e.nick).complete = true; },
            [](const NicknameInUse&) {},
            [&](const ServerError& e) {
                // An answer that names no held buffer is not stored in the state.
                if (!e.told_in) return;
                push_buffer_line(state, *e.told_in,
                                 new_event_line(LineEvent::ServerReply, {}, e.message, timestamp,
                                                e.target.value_or(std::string())));
            },
            [&](const UserAway& e) {
                if (!e.told_in) return;
                push_buffer_line(state, *e.told_in, new_event_line(LineEvent::Away, e.nick, e.message, timestamp));
            },
            [&](const JoinFailed& e) {
                // Not asked again at the next welcome.
                state.pending_joins.erase(fold(state, e.channel));
                // Only a channel the state already holds gets the JoinRefused line and has rejoin
                // cleared, so channels_to_rejoin skips it.
                if (!e.told_in_channel) return;
                ChannelState& channel = get_or_create_channel(state, e.channel);
                channel.rejoin = false;
                channel.push_line(new_event_line(LineEvent::JoinRefused, {}, e.message, timestamp, channel.name));
            },
            [](const Invited&) {},
            [](const ServerNotice&) {},
            [](const UnknownCommand&) {},
            [](const ConnectionFailed&) {},
            [](const Disconnected&) {},
            [](const Reconnecting&) {},
            [](const CtcpRequest&) {},
            [](const CtcpReply&) {},
            [](const CapNegotiationEnded&) {},
            [](const UserModeChanged&) {},
            [](const WhoReply&) {},
            [](const WhoEnd&) {},
            [](const Ping&) {},
            [](const Raw&) {},
            [](const LineSent&) {},
            [](const LineReceived&) {},
        },
        event);
}

}  // namespace velorin::client
