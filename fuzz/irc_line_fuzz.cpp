// Whole incoming lines, one per "\n" of the input, through the parser, the
// event mapper and one client state that grows across the lines as it does
// in a session.

#include "client/events/events.hpp"
#include "client/events/mapper.hpp"
#include "client/names.hpp"
#include "client/state/characters.hpp"
#include "client/state/client_state.hpp"
#include "client/state/snapshot.hpp"
#include "protocol/parser.hpp"
#include "util/text.hpp"

#include "fuzz_check.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

using namespace velorin;
using client::ClientEvent;

constexpr std::size_t snapshot_every = 8;

void check_message(const protocol::IrcMessage& message) {
    FUZZ_CHECK(!message.command.empty());
    FUZZ_CHECK(!fuzz::has_ascii_lower(message.command));
    FUZZ_CHECK(message.command.find(' ') == std::string::npos);
    for (const std::string& param : message.params) {
        FUZZ_CHECK(!param.empty());
        FUZZ_CHECK(param.find(' ') == std::string::npos);
        FUZZ_CHECK(param.front() != ':');
    }
    for (const protocol::MessageTag& tag : message.tags) {
        FUZZ_CHECK(!tag.key.empty());
        FUZZ_CHECK(tag.key.find_first_of(";= ") == std::string::npos);
        if (tag.value) FUZZ_CHECK(tag.value->find_first_of("; ") == std::string::npos);
    }
    if (message.prefix) {
        const protocol::MessagePrefix& prefix = *message.prefix;
        FUZZ_CHECK(prefix.raw.find(' ') == std::string::npos);
        for (const auto* part : {&prefix.nick, &prefix.user, &prefix.host}) {
            if (*part) FUZZ_CHECK(!(*part)->empty());
        }
    }
}

void check_event(const protocol::IrcMessage& message, const ClientEvent& event) {
    if (const auto* e = std::get_if<client::event::ChannelMessage>(&event)) FUZZ_CHECK(client::is_channel_name(e->channel));
    if (const auto* e = std::get_if<client::event::ChannelNotice>(&event)) FUZZ_CHECK(client::is_channel_name(e->channel));
    if (const auto* e = std::get_if<client::event::ChannelAction>(&event)) FUZZ_CHECK(client::is_channel_name(e->channel));
    if (const auto* e = std::get_if<client::event::ChannelModeChanged>(&event)) FUZZ_CHECK(client::is_channel_name(e->channel));
    if (const auto* e = std::get_if<client::event::UserModeChanged>(&event)) FUZZ_CHECK(!client::is_channel_name(e->target));
    if (std::holds_alternative<client::event::PrivateMessage>(event) ||
        std::holds_alternative<client::event::PrivateNotice>(event)) {
        FUZZ_CHECK(message.params.empty() || !client::is_channel_name(message.params.front()));
    }
    if (const auto* e = std::get_if<client::event::Raw>(&event)) {
        // The text starts with the command as parsed.
        FUZZ_CHECK(std::string_view(e->text).starts_with(message.command));
    }
    // Every event has a log text; building it must not fail on any field.
    (void)client::format_client_event(event);
}

void check_state(const client::ClientState& state) {
    // Every entry is keyed by its name folded under the state's mapping.
    const client::CaseMapping mapping = state.server_support.case_mapping;
    for (const auto& [key, channel] : state.channels) {
        FUZZ_CHECK(client::fold_name(mapping, channel->name) == key);
        FUZZ_CHECK(channel->messages.size() <= client::MessageHistory::limit);
        FUZZ_CHECK(channel->total_lines >= channel->messages.size());
        std::set<std::string_view> modes;
        for (const std::string_view mode : client::split_characters(channel->modes)) {
            FUZZ_CHECK(modes.insert(mode).second);
        }
    }
    // Each member is found by its nickname, and its channel is among the
    // nickname's channels.
    for (const auto& [key, channel] : state.channels) {
        std::size_t members = 0;
        for (const client::ChannelUser& member : channel->users) {
            ++members;
            FUZZ_CHECK(channel->users.find(member.nick) != nullptr);
            const std::vector<std::string> holding = client::channels_with_member(state, member.nick);
            FUZZ_CHECK(std::binary_search(holding.begin(), holding.end(), channel->name));
        }
        FUZZ_CHECK(members == channel->users.size());
    }
    for (const auto& [key, conversation] : state.private_chats) {
        FUZZ_CHECK(client::fold_name(mapping, conversation->nick) == key);
        FUZZ_CHECK(conversation->messages.size() <= client::MessageHistory::limit);
        FUZZ_CHECK(conversation->total_lines >= conversation->messages.size());
    }
    for (const auto& [key, info] : state.whois) FUZZ_CHECK(client::fold_name(mapping, info->nick) == key);
    std::set<std::string_view> listed;
    for (std::size_t i = 0; i < state.channel_list.size(); ++i) {
        FUZZ_CHECK(listed.insert(state.channel_list[i].channel).second);
    }
    FUZZ_CHECK(state.channel_list.sorted().size() == state.channel_list.size());
}

// A deep copy of what a snapshot shows, sharing nothing with it.
struct FrozenBuffer {
    std::string name;
    std::vector<client::ChannelUser> users;
    std::vector<client::MessageEntry> lines;
    std::optional<std::string> topic;

    bool operator==(const FrozenBuffer&) const = default;
};

struct FrozenSnapshot {
    std::vector<FrozenBuffer> channels;
    std::vector<FrozenBuffer> private_chats;
    std::vector<client::ChannelListEntry> channel_list;
    std::optional<std::string> nick;

    bool operator==(const FrozenSnapshot&) const = default;
};

FrozenSnapshot freeze(const client::StateSnapshot& snapshot) {
    FrozenSnapshot frozen;
    for (const client::ChannelState& channel : snapshot.channels) {
        frozen.channels.push_back({channel.name,
                                   {channel.users.begin(), channel.users.end()},
                                   {channel.messages.begin(), channel.messages.end()},
                                   channel.topic});
    }
    for (const client::PrivateConversation& conversation : snapshot.private_chats) {
        frozen.private_chats.push_back(
            {conversation.nick, {}, {conversation.messages.begin(), conversation.messages.end()}, std::nullopt});
    }
    frozen.channel_list.assign(snapshot.channel_list.begin(), snapshot.channel_list.end());
    frozen.nick = snapshot.nick;
    return frozen;
}

// By folded name, with no two spellings of one name, so each is found by any spelling.
void check_sorted(const client::StateSnapshot& snapshot) {
    const client::CaseMapping mapping = snapshot.case_mapping;
    for (std::size_t i = 1; i < snapshot.channels.size(); ++i) {
        FUZZ_CHECK(client::name_less(mapping, snapshot.channels[i - 1].name, snapshot.channels[i].name));
    }
    for (std::size_t i = 1; i < snapshot.private_chats.size(); ++i) {
        FUZZ_CHECK(client::name_less(mapping, snapshot.private_chats[i - 1].nick, snapshot.private_chats[i].nick));
    }
    for (const client::ChannelState& channel : snapshot.channels) {
        FUZZ_CHECK(client::find_channel(snapshot, client::fold_name(mapping, channel.name)) == &channel);
    }
    for (std::size_t i = 1; i < snapshot.channel_list.size(); ++i) {
        FUZZ_CHECK(snapshot.channel_list[i - 1].channel < snapshot.channel_list[i].channel);
    }
}

std::optional<std::string> time_tag(const protocol::IrcMessage& message) {
    for (const protocol::MessageTag& tag : message.tags) {
        if (tag.key == "time") return tag.value;
    }
    return std::nullopt;
}

// Inputs are too short to fill a history, so every run starts from a state
// whose channel "#full" and conversation with "full" already hold the most
// lines a history keeps: lines for them go through the dropping of the oldest.
const client::ClientState& full_state() {
    static const client::ClientState state = [] {
        client::ClientState built = client::new_client_state();
        for (std::size_t i = 0; i < client::MessageHistory::limit; ++i) {
            const std::string text = "line " + std::to_string(i);
            client::apply_event(built, client::event::ChannelMessage{"#full", "full", text}, "0");
            client::apply_event(built, client::event::PrivateMessage{"full", text, "velo"}, "0");
        }
        return built;
    }();
    return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input = fuzz::as_text(data, size);
    // A copy shares the stored lines with the original, as a snapshot does.
    client::ClientState state = full_state();

    // The first snapshot taken, and what it showed then: later lines must not
    // change it, although it shares its storage with the state.
    std::optional<client::StateSnapshot> early;
    FrozenSnapshot early_frozen;

    std::size_t lines = 0;
    while (!input.empty()) {
        const std::size_t end = input.find('\n');
        // The transports hand lines on with their line feed.
        const std::string line =
            std::string(input.substr(0, end)) + (end == std::string_view::npos ? "" : "\n");
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);

        // The parser takes any bytes; what reaches the state is valid UTF-8, as
        // the transports refuse (TLS) or replace (WebSocket) invalid bytes.
        const auto raw = protocol::parse_line(line);
        if (raw) check_message(*raw);
        const auto parsed = is_valid_utf8(line) ? raw : protocol::parse_line(to_valid_utf8(line));
        if (!parsed) continue;
        check_message(*parsed);

        const ClientEvent event = client::map_message(*parsed);
        check_event(*parsed, event);
        // The session hands unknown commands to nothing but the log.
        if (!std::holds_alternative<client::event::Raw>(event)) {
            client::apply_event(state, event, time_tag(*parsed));
        }

        if (++lines % snapshot_every == 0) {
            client::StateSnapshot snapshot = client::build_snapshot(state);
            check_sorted(snapshot);
            if (!early) {
                early_frozen = freeze(snapshot);
                early = std::move(snapshot);
            }
        }
    }

    check_state(state);
    check_sorted(client::build_snapshot(state));
    if (early) FUZZ_CHECK(freeze(*early) == early_frozen);
    return 0;
}
