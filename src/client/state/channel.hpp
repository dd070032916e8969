#pragma once

#include "client/events/events.hpp"
#include "client/state/history.hpp"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velorin::client {

// A channel's members in the order they were first added. The list is
// shared with snapshots, so a change builds a fresh copy instead of editing
// the one a snapshot may hold.
class MemberList {
public:
    using const_iterator = std::vector<ChannelUser>::const_iterator;
    using iterator = const_iterator;
    using value_type = ChannelUser;
    using size_type = std::size_t;

    MemberList() = default;
    MemberList(std::initializer_list<ChannelUser> members);
    explicit MemberList(std::vector<ChannelUser> members);

    [[nodiscard]] std::size_t size() const { return members().size(); }
    [[nodiscard]] bool empty() const { return members().empty(); }
    [[nodiscard]] const ChannelUser& operator[](std::size_t index) const { return members()[index]; }
    [[nodiscard]] const_iterator begin() const { return members().begin(); }
    [[nodiscard]] const_iterator end() const { return members().end(); }
    // The first member with exactly that nickname, or null.
    [[nodiscard]] const ChannelUser* find(std::string_view nick) const;
    [[nodiscard]] const std::vector<ChannelUser>& members() const;

    // Runs `change` on a fresh copy of the members and keeps the copy.
    template <class Change>
    void edit(Change&& change) {
        auto copy = std::make_shared<std::vector<ChannelUser>>(members());
        change(*copy);
        members_ = std::move(copy);
    }

    friend bool operator==(const MemberList& a, const MemberList& b) { return a.members() == b.members(); }

private:
    std::shared_ptr<const std::vector<ChannelUser>> members_;
};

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

    // Makes the sender a member first, then stores the line.
    void push_channel_message(std::string sender, std::string text, bool notice, bool action, LineKind kind,
                              std::optional<std::string> timestamp);
    // Stores a line as it is (an event line names no member).
    void push_line(MessageEntry line);
    // Appends a member without prefixes unless one has that nickname (or it is empty).
    void ensure_user(std::string_view nick);
    // The first member with the old nickname gets the new one, keeping its
    // place and prefixes; any other member under the new one is dropped.
    void rename_user(std::string_view old_nick, std::string new_nick);
    // Takes over the reply's prefixes for a known member, else appends it;
    // a word of symbols only (no nickname) is skipped.
    void merge_names_member(const ChannelUser& member);
    // merge_names_member for each member in order, copying the list once.
    void merge_names_members(const std::vector<ChannelUser>& reply);
    // Removes every member with exactly that nickname.
    void remove_user(std::string_view nick);
    [[nodiscard]] bool has_user(std::string_view nick) const { return users.find(nick) != nullptr; }
    // Appends the mode letter (one character) unless it is set already.
    void add_mode(std::string_view letter);
    // Removes every occurrence of the mode letter.
    void remove_mode(std::string_view letter);

    bool operator==(const ChannelState&) const = default;
};

}  // namespace velorin::client
