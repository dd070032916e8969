#pragma once

#include "client/events/events.hpp"
#include "client/state/history.hpp"
#include "client/state/member_list.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velorin::client {

// One channel the state has heard of.
struct ChannelState {
    // The name the entry was created with (its key in the state).
    std::string name;
    MemberList users;
    MessageHistory messages;
    // Mode letters set and not unset, in the order first set, one UTF-8
    // character each, no duplicates.
    std::string modes;
    std::optional<std::string> topic;
    // The creation time as the server sent it, not interpreted.
    std::optional<std::string> created;
    bool names_complete = false;
    // The user is in the channel. A channel the user was kicked from, or was
    // in when the link dropped, stays with its history, not joined.
    bool joined = true;
    // Not joined since the link dropped: joined again at the next welcome.
    bool rejoin = false;
    // The channel's key: the one the user joined with, then as +k and -k set it.
    std::optional<std::string> key;
    // Every line ever pushed, also those the history has dropped since; the
    // GUI counts new lines by it.
    std::uint64_t total_lines = 0;

    ChannelState() = default;
    explicit ChannelState(std::string name) : name(std::move(name)) {}

    // Makes the sender a member first, then stores the line; true when the
    // sender became a member.
    bool push_channel_message(std::string sender, std::string text, bool notice, bool action, LineKind kind,
                              std::optional<std::string> timestamp);
    // Stores a line as it is (an event line names no member).
    void push_line(MessageEntry line);
    // Appends a member without prefixes unless one has that nickname (or it
    // is empty); true when it was added.
    bool ensure_user(std::string_view nick);
    // The member with the old nickname gets the new one, keeping its place
    // and prefixes; any other member under the new one is dropped. False when
    // no member had the old one.
    bool rename_user(std::string_view old_nick, std::string new_nick);
    // Takes over the reply's prefixes for a known member, else appends it
    // (then true); a word of symbols only (no nickname) is skipped.
    bool merge_names_member(const ChannelUser& member);
    // merge_names_member for each member in order.
    void merge_names_members(const std::vector<ChannelUser>& reply);
    // True when a member had that nickname.
    bool remove_user(std::string_view nick);
    [[nodiscard]] bool has_user(std::string_view nick) const { return users.contains(nick); }
    // Appends the mode letter (one character) unless it is set already.
    void add_mode(std::string_view letter);
    // Removes every occurrence of the mode letter.
    void remove_mode(std::string_view letter);

    bool operator==(const ChannelState&) const = default;
};

}  // namespace velorin::client
