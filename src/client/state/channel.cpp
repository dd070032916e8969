#include "client/state/channel.hpp"

#include "client/state/characters.hpp"

#include <algorithm>
#include <unordered_map>

namespace velorin::client {

MemberList::MemberList(std::initializer_list<ChannelUser> members)
    : members_(std::make_shared<const std::vector<ChannelUser>>(members)) {}

MemberList::MemberList(std::vector<ChannelUser> members)
    : members_(std::make_shared<const std::vector<ChannelUser>>(std::move(members))) {}

const std::vector<ChannelUser>& MemberList::members() const {
    static const std::vector<ChannelUser> none;
    return members_ ? *members_ : none;
}

const ChannelUser* MemberList::find(std::string_view nick) const {
    for (const ChannelUser& member : members()) {
        if (member.nick == nick) return &member;
    }
    return nullptr;
}

void ChannelState::push_channel_message(std::string sender, std::string text, bool notice, bool action,
                                        LineKind kind, std::optional<std::string> timestamp) {
    ensure_user(sender);
    push_line(new_message_entry(std::move(sender), std::move(text), notice, action, kind, std::move(timestamp)));
}

void ChannelState::push_line(MessageEntry line) {
    messages.push(std::move(line));
    ++total_lines;
}

void ChannelState::ensure_user(std::string_view nick) {
    if (nick.empty() || has_user(nick)) return;
    users.edit([&](std::vector<ChannelUser>& members) { members.push_back(ChannelUser{std::string(nick), {}}); });
}

void ChannelState::rename_user(std::string_view old_nick, std::string new_nick) {
    if (!has_user(old_nick)) return;
    users.edit([&](std::vector<ChannelUser>& members) {
        auto member = std::find_if(members.begin(), members.end(),
                                   [&](const ChannelUser& m) { return m.nick == old_nick; });
        ChannelUser renamed{std::move(new_nick), member->prefixes};
        // The server gives a nickname to one user at a time: another entry
        // under the new name is stale, and the renamed one is who holds it now.
        const auto position = std::count_if(members.begin(), member,
                                            [&](const ChannelUser& m) { return m.nick != renamed.nick; });
        members.erase(member);
        std::erase_if(members, [&](const ChannelUser& m) { return m.nick == renamed.nick; });
        members.insert(members.begin() + position, std::move(renamed));
    });
}

void ChannelState::merge_names_member(const ChannelUser& member) { merge_names_members({member}); }

void ChannelState::merge_names_members(const std::vector<ChannelUser>& reply) {
    if (reply.empty()) return;
    // A large channel's names arrive in many replies: one copy and one index
    // per reply keep each reply linear in the channel's size.
    users.edit([&](std::vector<ChannelUser>& members) {
        std::unordered_map<std::string, std::size_t> position;
        position.reserve(members.size() + reply.size());
        for (std::size_t i = 0; i < members.size(); ++i) position.try_emplace(members[i].nick, i);
        for (const ChannelUser& member : reply) {
            // A word of symbols only names nobody.
            if (member.nick.empty()) continue;
            auto [found, added] = position.try_emplace(member.nick, members.size());
            if (added) {
                members.push_back(member);
            } else {
                members[found->second].prefixes = member.prefixes;
            }
        }
    });
}

void ChannelState::remove_user(std::string_view nick) {
    if (!has_user(nick)) return;
    users.edit([&](std::vector<ChannelUser>& members) {
        std::erase_if(members, [&](const ChannelUser& m) { return m.nick == nick; });
    });
}

void ChannelState::add_mode(std::string_view letter) { add_character(modes, letter); }

void ChannelState::remove_mode(std::string_view letter) { remove_character(modes, letter); }

}  // namespace velorin::client
