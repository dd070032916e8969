/*
 * Keeps a channel's members in two persistent trees that every change updates together: the order
 * tree maps each member's number to the member, and the index tree holds one (hash of folded
 * nickname, number) key per member. A lookup hashes the nickname, walks the index keys with that
 * hash and confirms each candidate by comparing nicknames under the case mapping. A new member
 * takes next_number_, which only grows, so numbers are never reused and order is order of arrival.
 */
#include "client/state/member_list.hpp"

#include "util/keyed_hash.hpp"

#include <algorithm>
#include <array>

namespace velorin::client {

// A member whose prefixes are "@+" is in Operators and Voiced, not Plain.
bool in_group(const ChannelUser& member, MemberGroup group) {
    const bool op = member.prefixes.find('@') != std::string::npos;
    const bool voiced = member.prefixes.find('+') != std::string::npos;
    switch (group) {
        case MemberGroup::Operators:
            return op;
        case MemberGroup::Voiced:
            return voiced;
        case MemberGroup::Plain:
            return !op && !voiced;
    }
    // Reached only for a value outside the three groups.
    return false;
}

// Each flag becomes a count of 0 or 1; the tree sums them, so count(group) reads the total
// straight from the root.
MemberList::GroupCounts MemberList::OrderTraits::summarize(const ChannelUser& member) {
    return {in_group(member, MemberGroup::Operators), in_group(member, MemberGroup::Voiced),
            in_group(member, MemberGroup::Plain)};
}

MemberList::MemberList(std::initializer_list<ChannelUser> members) {
    for (const ChannelUser& member : members) add(member);
}

MemberList::MemberList(std::vector<ChannelUser> members) {
    for (ChannelUser& member : members) add(std::move(member));
}

std::uint64_t MemberList::hash_of(std::string_view nick) const { return name_hash(mapping_, nick); }

std::optional<std::uint64_t> MemberList::number_of(std::string_view nick, std::uint64_t hash) const {
    // Numbers start at 0, so {hash, 0} is the first key with this hash; keys run on while the hash
    // matches, and since different nicknames may share a hash, each one is checked by name.
    for (auto at = index_.lower_bound(IndexKey{hash, 0}); at != index_.end() && at->key.hash == hash; ++at) {
        if (same_name(mapping_, order_.find(at->key.number)->nick, nick)) return at->key.number;
    }
    return std::nullopt;
}

const ChannelUser* MemberList::find(std::string_view nick) const {
    const std::optional<std::uint64_t> number = number_of(nick, hash_of(nick));
    return number ? order_.find(*number) : nullptr;
}

void MemberList::set_case_mapping(CaseMapping mapping) {
    if (mapping == mapping_) return;
    // Every member is added again in order under the new mapping, so of two that now fold alike
    // the first stays, and numbers restart from 0.
    MemberList refolded(mapping);
    for (const ChannelUser& member : *this) refolded.add(member);
    *this = std::move(refolded);
}

bool MemberList::add(ChannelUser member) {
    const std::uint64_t hash = hash_of(member.nick);
    if (number_of(member.nick, hash)) return false;
    index_.insert(IndexKey{hash, next_number_}, {});
    order_.insert(next_number_++, std::move(member));
    return true;
}

bool MemberList::merge(const ChannelUser& member) {
    const std::uint64_t hash = hash_of(member.nick);
    if (const std::optional<std::uint64_t> known = number_of(member.nick, hash)) {
        // Only a real change of prefixes goes to the tree, so an unchanged merge copies no nodes.
        if (order_.find(*known)->prefixes != member.prefixes) {
            order_.update(*known, [&](ChannelUser& m) { m.prefixes = member.prefixes; });
        }
        return false;
    }
    index_.insert(IndexKey{hash, next_number_}, {});
    order_.insert(next_number_++, member);
    return true;
}

bool MemberList::remove(std::string_view nick) {
    const std::uint64_t hash = hash_of(nick);
    const std::optional<std::uint64_t> number = number_of(nick, hash);
    if (!number) return false;
    order_.erase(*number);
    index_.erase(IndexKey{hash, *number});
    return true;
}

bool MemberList::rename(std::string_view old_nick, std::string new_nick) {
    const std::uint64_t old_hash = hash_of(old_nick);
    const std::optional<std::uint64_t> number = number_of(old_nick, old_hash);
    if (!number) return false;
    // When only the case differs ("bob" to "Bob"), the folded name and its index key stay, and
    // just the spelling changes.
    if (!same_name(mapping_, old_nick, new_nick)) {
        const std::uint64_t new_hash = hash_of(new_nick);
        // Another member already under the new nickname leaves both trees first, so one name never
        // has two members.
        if (const std::optional<std::uint64_t> other = number_of(new_nick, new_hash)) {
            order_.erase(*other);
            index_.erase(IndexKey{new_hash, *other});
        }
        index_.erase(IndexKey{old_hash, *number});
        index_.insert(IndexKey{new_hash, *number}, {});
    }
    order_.update(*number, [&](ChannelUser& member) { member.nick = std::move(new_nick); });
    return true;
}

bool operator==(const MemberList& a, const MemberList& b) {
    // Members are compared in order; the case mapping and the members' numbers play no part.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace velorin::client
