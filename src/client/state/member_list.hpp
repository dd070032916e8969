#pragma once

#include "client/events/events.hpp"
#include "client/state/persistent_tree.hpp"
#include "client/state/server_support.hpp"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velorin::client {

// The groups a channel's members are listed in: operators (holding "@"),
// voiced (holding "+") and the rest. A member with both symbols is in the
// first two.
enum class MemberGroup { Operators, Voiced, Plain };

[[nodiscard]] bool in_group(const ChannelUser& member, MemberGroup group);

// A channel's members in the order they were first added, each found by its
// nickname folded by the server's case mapping: "Bob" and "bob" are one
// member, shown as the list spells it.
//
// The order and the index by nickname are persistent trees: copying the list
// (a snapshot shares it) copies two pointers, a change costs the depth of the
// trees, not the length of the list, and a copy taken before a change never
// changes. The list is a value for one thread to change; copies of it may be
// read on others.
class MemberList {
    struct GroupCounts {
        std::size_t operators = 0;
        std::size_t voiced = 0;
        std::size_t plain = 0;

        GroupCounts& operator+=(const GroupCounts& other) {
            operators += other.operators;
            voiced += other.voiced;
            plain += other.plain;
            return *this;
        }
        GroupCounts& operator-=(const GroupCounts& other) {
            operators -= other.operators;
            voiced -= other.voiced;
            plain -= other.plain;
            return *this;
        }
        [[nodiscard]] std::size_t of(MemberGroup group) const {
            return group == MemberGroup::Operators ? operators : group == MemberGroup::Voiced ? voiced : plain;
        }
    };

    // Members by the number they were added with: the order they came in.
    struct OrderTraits {
        using Key = std::uint64_t;
        using Value = ChannelUser;
        using Summary = GroupCounts;
        static bool less(std::uint64_t a, std::uint64_t b) { return a < b; }
        static GroupCounts summarize(const ChannelUser& member);
    };

    // The member's number by the keyed hash of its folded nickname; members
    // whose hashes meet sit side by side and are told apart by their nicknames.
    struct IndexKey {
        std::uint64_t hash;
        std::uint64_t number;
        auto operator<=>(const IndexKey&) const = default;
    };
    struct IndexTraits {
        struct Nothing {
            Nothing& operator+=(const Nothing&) { return *this; }
            Nothing& operator-=(const Nothing&) { return *this; }
        };
        using Key = IndexKey;
        using Value = Nothing;
        using Summary = Nothing;
        static bool less(const IndexKey& a, const IndexKey& b) { return a < b; }
        static Nothing summarize(const Nothing&) { return {}; }
    };

    using Order = PersistentTree<OrderTraits>;
    using Index = PersistentTree<IndexTraits>;

public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ChannelUser;
        using difference_type = std::ptrdiff_t;
        using pointer = const ChannelUser*;
        using reference = const ChannelUser&;

        const_iterator() = default;
        reference operator*() const { return at_->value; }
        pointer operator->() const { return &at_->value; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++at_;
            return old;
        }
        friend bool operator==(const const_iterator&, const const_iterator&) = default;

    private:
        friend MemberList;
        explicit const_iterator(Order::const_iterator at) : at_(at) {}
        Order::const_iterator at_;
    };
    using iterator = const_iterator;
    using value_type = ChannelUser;
    using size_type = std::size_t;

    MemberList() = default;
    explicit MemberList(CaseMapping mapping) : mapping_(mapping) {}
    // Adds each member in order; of two with one nickname the first stays.
    MemberList(std::initializer_list<ChannelUser> members);
    explicit MemberList(std::vector<ChannelUser> members);

    [[nodiscard]] std::size_t size() const { return order_.size(); }
    [[nodiscard]] bool empty() const { return order_.empty(); }
    // The member at that place in the order.
    [[nodiscard]] const ChannelUser& operator[](std::size_t index) const { return order_.at(index).value; }
    [[nodiscard]] const_iterator begin() const { return const_iterator(order_.begin()); }
    [[nodiscard]] const_iterator end() const { return const_iterator(order_.end()); }

    // The member with that nickname in any case, or null.
    [[nodiscard]] const ChannelUser* find(std::string_view nick) const;
    [[nodiscard]] bool contains(std::string_view nick) const { return find(nick) != nullptr; }

    [[nodiscard]] std::size_t count(MemberGroup group) const { return order_.summary().of(group); }
    // Calls `visit` with the members of the group from its `first`-th on,
    // `count` of them at most, in order.
    template <class Visit>
    void for_each_in(MemberGroup group, std::size_t first, std::size_t count, Visit&& visit) const {
        order_.for_each_counted(
            first, count, [group](std::size_t, const GroupCounts& counts) { return counts.of(group); },
            [&](const Order::Entry& entry) { visit(entry.value); });
    }

    [[nodiscard]] CaseMapping case_mapping() const { return mapping_; }
    // Folds by another mapping; of members that it makes one, the first stays.
    void set_case_mapping(CaseMapping mapping);

    // Appends the member unless one has its nickname; true when it was added.
    bool add(ChannelUser member);
    // Gives a known member the prefixes of `member`, else appends it; true
    // when it was appended.
    bool merge(const ChannelUser& member);
    // True when a member had that nickname.
    bool remove(std::string_view nick);
    // The member under the old nickname takes the new one, keeping its place
    // and prefixes; another member under the new one is dropped (the server
    // gives a nickname to one user at a time). False when no member has the
    // old one.
    bool rename(std::string_view old_nick, std::string new_nick);
    // Runs `change` on a copy of the member's prefixes and keeps the result;
    // false when no member has that nickname.
    template <class Change>
    bool edit_prefixes(std::string_view nick, Change&& change) {
        const std::optional<std::uint64_t> number = number_of(nick, hash_of(nick));
        if (!number) return false;
        std::string prefixes = order_.find(*number)->prefixes;
        change(prefixes);
        if (prefixes != order_.find(*number)->prefixes) {
            order_.update(*number, [&](ChannelUser& member) { member.prefixes = std::move(prefixes); });
        }
        return true;
    }

    friend bool operator==(const MemberList& a, const MemberList& b);

private:
    [[nodiscard]] std::uint64_t hash_of(std::string_view nick) const;
    // The number of the member with that nickname (whose hash is given), or none.
    [[nodiscard]] std::optional<std::uint64_t> number_of(std::string_view nick, std::uint64_t hash) const;

    Order order_;
    Index index_;
    std::uint64_t next_number_ = 0;
    CaseMapping mapping_ = default_case_mapping;
};

}  // namespace velorin::client
