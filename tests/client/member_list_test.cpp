/*
 * Tests MemberList, the channel roster. It keeps members in the order they were first added, finds
 * them by nickname folded under the server's case mapping, and counts or walks the operator,
 * voiced and plain groups by position within each group. Renames keep a member's place and can
 * evict another member who held the new name. The last test runs thousands of random adds,
 * removals, renames and prefix edits against a vector model. It also checks that copies taken
 * along the way are unaffected by later changes.
 */
#include "client/state/member_list.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace velorin::client {
namespace {

// Nicknames in member order, as the iterator yields them.
std::vector<std::string> nicks(const MemberList& list) {
    std::vector<std::string> out;
    for (const ChannelUser& member : list) out.push_back(member.nick);
    return out;
}

// Collects up to count members of group g, starting at the first-th member of that group; the
// SIZE_MAX default runs to the group's end. Each entry is prefixes followed by nick, so the result
// also shows each member's symbols.
std::vector<std::string> group(const MemberList& list, MemberGroup g, std::size_t first = 0,
                               std::size_t count = SIZE_MAX) {
    std::vector<std::string> out;
    list.for_each_in(g, first, count, [&](const ChannelUser& member) { out.push_back(member.prefixes + member.nick); });
    return out;
}

TEST(MemberList, KeepsTheFirstAddedOrderAndOneMemberPerNicknameInAnyCase) {
    MemberList list;
    EXPECT_TRUE(list.add({"alice", ""}));
    EXPECT_TRUE(list.add({"Bob", "@"}));
    EXPECT_TRUE(list.add({"carol", ""}));
    // A nickname that folds to an existing one is refused, and the first entry keeps its spelling
    // and its @.
    EXPECT_FALSE(list.add({"BOB", "+"}));
    EXPECT_EQ(nicks(list), (std::vector<std::string>{"alice", "Bob", "carol"}));
    ASSERT_NE(list.find("bOB"), nullptr);
    EXPECT_EQ(*list.find("bOB"), (ChannelUser{"Bob", "@"}));
    EXPECT_EQ(list[1].nick, "Bob");

    // A rename keeps the place and the prefixes, in the new spelling.
    EXPECT_TRUE(list.rename("BOB", "robert"));
    EXPECT_EQ(list.find("bob"), nullptr);
    // A rename that changes only the case updates the stored spelling in place.
    EXPECT_TRUE(list.rename("ROBERT", "Robert"));
    EXPECT_EQ(nicks(list), (std::vector<std::string>{"alice", "Robert", "carol"}));
    EXPECT_EQ(list.find("robert")->prefixes, "@");

    // Onto a nickname another member holds: that one is stale and goes.
    EXPECT_TRUE(list.rename("alice", "Carol"));
    // alice's slot now holds Carol with alice's empty prefixes, and the older carol entry has
    // gone.
    EXPECT_EQ(nicks(list), (std::vector<std::string>{"Carol", "Robert"}));
    EXPECT_EQ(list.find("carol")->prefixes, "");

    // Renaming or removing a nickname that is absent returns false and changes nothing, even when
    // the new name is taken.
    EXPECT_FALSE(list.rename("nobody", "Robert"));
    EXPECT_FALSE(list.remove("nobody"));
    EXPECT_TRUE(list.remove("CAROL"));
    EXPECT_EQ(nicks(list), (std::vector<std::string>{"Robert"}));
    EXPECT_TRUE(list.remove("robert"));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
}

TEST(MemberList, FoldsByTheServersCaseMapping) {
    struct Case {
        const char* name;
        CaseMapping mapping;
        std::string a;
        std::string b;
        bool same;
    };
    const Case cases[] = {
        {"ascii letters", CaseMapping::Ascii, "Nick", "nICK", true},
        {"ascii keeps brackets apart", CaseMapping::Ascii, "a[b]", "a{b}", false},
        {"rfc1459 brackets and backslash", CaseMapping::Rfc1459, "a[\\]", "A{|}", true},
        {"rfc1459 tilde and caret", CaseMapping::Rfc1459, "a~", "A^", true},
        {"strict keeps tilde and caret apart", CaseMapping::StrictRfc1459, "a~", "a^", false},
        {"strict brackets", CaseMapping::StrictRfc1459, "[x]", "{X}", true},
        {"other characters as they are", CaseMapping::Rfc1459, "é@", "É@", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemberList list(c.mapping);
        ASSERT_TRUE(list.add({c.a, ""}));
        // add fails exactly when the mapping folds the two spellings together, and find then
        // returns the spelling added first.
        EXPECT_EQ(list.add({c.b, ""}), !c.same);
        ASSERT_NE(list.find(c.b), nullptr);
        EXPECT_EQ(list.find(c.b)->nick, c.same ? c.a : c.b);
    }

    // A later mapping that makes two members one keeps the first.
    MemberList list(CaseMapping::Ascii);
    list.add({"a[", "@"});
    list.add({"zed", ""});
    list.add({"A{", "+"});
    // Under RFC 1459, [ folds with {, so A{ collides with a[. The later A{ is dropped, and zed
    // keeps its place after a[.
    list.set_case_mapping(CaseMapping::Rfc1459);
    EXPECT_EQ(nicks(list), (std::vector<std::string>{"a[", "zed"}));
    EXPECT_EQ(list.find("a{")->prefixes, "@");
}

TEST(MemberList, GroupsFollowPrefixChangesInMemberOrder) {
    // From these members: one with @ is in Operators, one with + is in Voiced, and one with
    // neither is Plain. @+ is in both groups, and % alone counts as plain.
    MemberList list({{"alice", "@+"}, {"bob", "+"}, {"carol", ""}, {"dave", "%"}, {"erin", "~@"}});
    EXPECT_EQ(list.count(MemberGroup::Operators), 2u);
    EXPECT_EQ(group(list, MemberGroup::Operators), (std::vector<std::string>{"@+alice", "~@erin"}));
    EXPECT_EQ(group(list, MemberGroup::Voiced), (std::vector<std::string>{"@+alice", "+bob"}));
    EXPECT_EQ(group(list, MemberGroup::Plain), (std::vector<std::string>{"carol", "%dave"}));

    // The nickname is matched in any case. After the edit the member moves between groups, and
    // carol's place among the operators follows member order, between alice and erin.
    EXPECT_TRUE(list.edit_prefixes("Carol", [](std::string& p) { p += "@"; }));
    EXPECT_TRUE(list.edit_prefixes("alice", [](std::string& p) { p = "@"; }));
    EXPECT_FALSE(list.edit_prefixes("nobody", [](std::string& p) { p = "@"; }));
    EXPECT_EQ(group(list, MemberGroup::Operators), (std::vector<std::string>{"@alice", "@carol", "~@erin"}));
    EXPECT_EQ(group(list, MemberGroup::Voiced), (std::vector<std::string>{"+bob"}));
    EXPECT_EQ(group(list, MemberGroup::Plain), (std::vector<std::string>{"%dave"}));
    // Positions count within the group: skip one operator, take one. A start past the group's end
    // gives nothing.
    EXPECT_EQ(group(list, MemberGroup::Operators, 1, 1), (std::vector<std::string>{"@carol"}));
    EXPECT_TRUE(group(list, MemberGroup::Operators, 3, 5).empty());
    EXPECT_EQ(list.count(MemberGroup::Plain), 1u);
}

// The trees against a plain list doing the same, over enough members to
// split, join and shrink their nodes, with copies taken on the way that must
// keep what they held.
TEST(MemberList, MatchesAPlainListThroughManyChangesAndCopiesKeepWhatTheyHeld) {
    // A fixed seed makes every run take the same steps.
    std::mt19937 random(20240601);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const char* symbols[] = {"", "@", "+", "@+", "%"};

    MemberList list;
    std::vector<ChannelUser> model;
    // The model's nicknames folded, at the same positions.
    std::vector<std::string> folded;
    // Index of a nickname's folded form in the model, or model.size() when no entry matches.
    const auto position = [&](std::string_view nick) {
        return static_cast<std::size_t>(std::find(folded.begin(), folded.end(), fold_name(CaseMapping::Rfc1459, nick)) -
                                        folded.begin());
    };
    const auto erase_at = [&](std::size_t at) {
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        folded.erase(folded.begin() + static_cast<std::ptrdiff_t>(at));
    };
    std::vector<std::pair<MemberList, std::vector<ChannelUser>>> copies;
    int fresh = 0;
    // Besides order and group windows, one random index is looked up both by position and by
    // folded name, and the two must give the same element address.
    const auto check = [&] {
        ASSERT_EQ(list.size(), model.size());
        ASSERT_TRUE(std::equal(list.begin(), list.end(), model.begin(), model.end()));
        for (MemberGroup g : {MemberGroup::Operators, MemberGroup::Voiced, MemberGroup::Plain}) {
            std::vector<std::string> in_model;
            for (const ChannelUser& m : model) {
                if (in_group(m, g)) in_model.push_back(m.prefixes + m.nick);
            }
            ASSERT_EQ(list.count(g), in_model.size());
            const std::size_t first = in_model.empty() ? 0 : pick(in_model.size());
            const std::size_t count = 1 + pick(40);
            const std::vector<std::string> window(in_model.begin() + static_cast<std::ptrdiff_t>(first),
                                                  in_model.begin() + static_cast<std::ptrdiff_t>(
                                                                         std::min(in_model.size(), first + count)));
            ASSERT_EQ(group(list, g, first, count), window);
        }
        if (!model.empty()) {
            const std::size_t at = pick(model.size());
            ASSERT_EQ(list[at], model[at]);
            ASSERT_EQ(list.find(folded[at]), &list[at]);
        }
    };

    for (int step = 0; step < 12000; ++step) {
        // Growing at first, then shrinking to nothing, then growing again.
        const int phase = step / 4000;
        const std::size_t roll = pick(100);
        // Phases 0 and 2 grow on 60 of every 100 rolls, phase 1 on 10. An empty model always
        // grows. In phase 1 every other step is a removal, so the list drains.
        const bool grow = model.empty() || (phase == 1 ? roll < 10 : roll < 60);
        if (grow) {
            // The counter is never reused, so each added nickname is new and add must succeed.
            ChannelUser member{"user" + std::to_string(fresh++), symbols[pick(5)]};
            ASSERT_TRUE(list.add(member));
            folded.push_back(member.nick);
            model.push_back(std::move(member));
        } else if (roll < 75 || phase == 1) {
            const std::size_t at = pick(model.size());
            ASSERT_TRUE(list.remove(model[at].nick));
            erase_at(at);
        } else if (roll < 88) {
            const std::size_t at = pick(model.size());
            const std::string old_nick = model[at].nick;
            // A fresh nickname, one held by another member, or the same in capitals.
            const std::size_t kind = pick(3);
            // Kind 2 replaces the first four characters with USER, so user12 becomes USER12, the
            // same name in capitals.
            const std::string new_nick = kind == 0   ? "renamed" + std::to_string(fresh++)
                                         : kind == 1 ? model[pick(model.size())].nick
                                                     : "USER" + old_nick.substr(4);
            ASSERT_TRUE(list.rename(old_nick, new_nick));
            // Looked up before the model changes, so this finds the member holding new_nick, or
            // this same member for a case-only rename or a rename onto itself, or size() when the
            // name is fresh.
            const std::size_t other = position(new_nick);
            model[at].nick = new_nick;
            folded[at] = fold_name(CaseMapping::Rfc1459, new_nick);
            // Mirrors the list dropping the stale holder. The other != at test keeps the renamed
            // member itself.
            if (other != at && other < model.size()) erase_at(other);
        } else {
            const std::size_t at = pick(model.size());
            const std::string prefixes = symbols[pick(5)];
            model[at].prefixes = prefixes;
            ASSERT_TRUE(list.edit_prefixes(model[at].nick, [&](std::string& p) { p = prefixes; }));
        }
        if (step % 500 == 0) check();
        // Each copy is stored with the model as it was then, and the final loop proves later
        // changes to the list never reached it.
        if (step % 1500 == 0) copies.emplace_back(list, model);
    }
    check();
    for (const auto& [copy, held] : copies) {
        ASSERT_TRUE(std::equal(copy.begin(), copy.end(), held.begin(), held.end()));
    }
}

}  // namespace
}  // namespace velorin::client
