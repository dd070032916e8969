/*
 * Keeps one channel's members, stored lines and mode letters; each method changes only this
 * channel, so a caller that keeps an index of channels by member updates it from the true or false
 * the methods return.
 */
#include "client/state/channel.hpp"

#include "client/state/characters.hpp"

namespace velorin::client {

bool ChannelState::push_channel_message(std::string sender, std::string text, bool notice, bool action,
                                        LineKind kind, std::optional<std::string> timestamp) {
    // The sender is made a member before the line is stored; an empty sender never becomes a
    // member.
    const bool joined = ensure_user(sender);
    push_line(new_message_entry(std::move(sender), std::move(text), notice, action, kind, std::move(timestamp)));
    return joined;
}

void ChannelState::push_line(MessageEntry line) {
    messages.push(std::move(line));
    // Counted here rather than taken from the history's size, so the count keeps rising after the
    // history drops old lines.
    ++total_lines;
}

bool ChannelState::ensure_user(std::string_view nick) {
    return !nick.empty() && users.add(ChannelUser{std::string(nick), {}});
}

bool ChannelState::rename_user(std::string_view old_nick, std::string new_nick) {
    return users.rename(old_nick, std::move(new_nick));
}

bool ChannelState::merge_names_member(const ChannelUser& member) {
    // A word of symbols only names nobody.
    if (member.nick.empty()) return false;
    return users.merge(member);
}

void ChannelState::merge_names_members(const std::vector<ChannelUser>& reply) {
    // The result for each member is discarded; a caller that must learn which members were new
    // calls merge_names_member itself.
    for (const ChannelUser& member : reply) merge_names_member(member);
}

bool ChannelState::remove_user(std::string_view nick) { return users.remove(nick); }

void ChannelState::add_mode(std::string_view letter) { add_character(modes, letter); }

void ChannelState::remove_mode(std::string_view letter) { remove_character(modes, letter); }

}  // namespace velorin::client
