/*
 * Checks that the sidebar and the users panel build only the rows near the scrolled view, while
 * the scrollable content stays as long as the whole list. ColumnWindow is tested directly first.
 * take decides for each entry whether to build it, take_run decides the same for a run of equal
 * entries, finish closes the column, and skipped counts what was not built. The view tests build
 * states with thousands of channels or members and lay the tree out with a fake measurer. They
 * compare the content height of the first scrollable across scroll positions and against the same
 * list built whole.
 */
#include "bin/gui/views/sidebar.hpp"
#include "bin/gui/views/users.hpp"
#include "bin/gui/views/windowing.hpp"

#include "support/isolated.hpp"
#include "support/snapshots.hpp"
#include "ui/fake_measurer.hpp"
#include "views/tree_query.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace velorin::gui {
namespace {

using namespace testing;
using El = ui::Element<UiMessage>;
using ui::LayoutNode;
using ui::Node;

// Names are zero-padded to five digits, #c00000 to #c19999 for 20,000, so each starts with "#c"
// for channel_rows and each index can be looked up by its exact text. Every channel gets the
// single user "ana".
AppState with_channels(std::size_t count, UiDensity density = UiDensity::Compact) {
    AppState state;
    state.ui.language = Language::English;
    state.ui.density = density;
    // All channels go into one block that becomes the list in a single step, rather than being
    // added one at a time.
    client::SharedList<client::ChannelState>::Block block;
    for (std::size_t i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "#c%05zu", i);
        auto channel = std::make_shared<client::ChannelState>(name);
        channel->ensure_user("ana");
        block.push_back(std::move(channel));
    }
    state.snapshot.channels = client::SharedList<client::ChannelState>(std::move(block));
    return state;
}

// The laid-out height of the first scrollable's content.
float content_height(const Node& root, const LayoutNode& laid) {
    // Searches depth first and returns the first scrollable whose content height is above zero.
    // The node and layout trees are walked side by side, so they must have the same shape; a tree
    // with no such scrollable gives 0.
    if (root.kind() == ui::NodeKind::Scrollable) return laid.content.height;
    for (std::size_t i = 0; i < root.children.size() && i < laid.children.size(); ++i) {
        if (float h = content_height(root.children[i], laid.children[i]); h > 0) return h;
    }
    return 0;
}

// Counts text nodes whose content starts with "#c", which are the channel rows from with_channels;
// rows replaced by spaces are not counted.
std::size_t channel_rows(const Node& root) {
    std::size_t rows = 0;
    walk(root, [&](const Node& n, const auto&) {
        if (n.kind() == ui::NodeKind::Text && n.as<ui::TextProps>().content.starts_with("#c")) ++rows;
    });
    return rows;
}

TEST(ColumnWindow, BuildsWhatIsNearTheViewAndSpacesTheRest) {
    ui::Column<UiMessage> column;
    // Offset 1000 and a view 100 high; with entries of 10 and the 2 given here, each row takes 12
    // pixels in the sums below.
    ColumnWindow window(ui::ScrollPosition{1000, 100}, 2);
    std::size_t built = 0;
    for (int i = 0; i < 1000; ++i) {
        if (window.take(10, column)) {
            column.push(ui::text(std::to_string(i)));
            ++built;
        }
    }
    // finish adds the second of the two spaces counted below, after the last built row.
    window.finish(column);
    // A view's height above and two below the offset: rows 75 to 100 of 12 pixels each.
    EXPECT_EQ(built, 26u);
    EXPECT_EQ(window.skipped(), 1000u - built);
    const El element(std::move(column));
    const Node& node = element.node();
    ASSERT_EQ(node.children.size(), built + 2);
    // The leading space covers rows 0 to 74: 75 rows of 10 and the 74 gaps of 2 between them, 750
    // + 148 = 898, which is 75 × 12 − 2.
    EXPECT_EQ(node.children.front().as<ui::SpaceProps>().height, ui::Fixed(75 * 12 - 2));
    EXPECT_TRUE(is_text(node.children[1], "75"));
}

TEST(ColumnWindow, ARunOfEqualEntriesIsBuiltAsOneByOne) {
    for (const float offset : {0.0f, 400.0f, 1234.5f, 9000.0f, 30000.0f}) {
        SCOPED_TRACE(offset);
        const ui::ScrollPosition at{offset, 300};
        ui::Column<UiMessage> one_by_one;
        ui::Column<UiMessage> by_run;
        // Two windows over the same position. a takes each of the 1000 entries singly, and b asks
        // take_run once for the same run. Both get the same header before and after, so the run
        // starts and ends mid-column.
        ColumnWindow a(at, 3);
        ColumnWindow b(at, 3);
        const auto header = [](ui::Column<UiMessage>& column, ColumnWindow& window) {
            if (window.take(20, column)) column.push(ui::text("header"));
        };
        header(one_by_one, a);
        header(by_run, b);
        for (int i = 0; i < 1000; ++i) {
            if (a.take(17.25f, one_by_one)) one_by_one.push(ui::text(std::to_string(i)));
        }
        // take_run returns the half-open range [first, last) of the run's entries to build, and
        // the caller pushes exactly those.
        const auto [first, last] = b.take_run(17.25f, 1000, by_run);
        for (std::size_t i = first; i < last; ++i) by_run.push(ui::text(std::to_string(i)));
        header(one_by_one, a);
        header(by_run, b);
        a.finish(one_by_one);
        b.finish(by_run);
        EXPECT_EQ(a.skipped(), b.skipped());
        // Equal skipped counts and equal node trees, spaces included, show that the run computes
        // the same window as the single takes at every offset, from the top to far down the list.
        EXPECT_EQ(El(std::move(by_run)).node(), El(std::move(one_by_one)).node());
    }
}

TEST(WindowedSidebar, TwentyThousandChannelsBuildAFewRowsAndKeepTheirLength) {
    for (UiDensity density : {UiDensity::Compact, UiDensity::Normal}) {
        SCOPED_TRACE(density == UiDensity::Compact ? "compact" : "normal");
        ui::testing::FakeMeasurer measurer;
        AppState state = with_channels(20000, density);

        const El top = view_sidebar(state);
        // Of 20,000 channels, fewer than 400 rows are built at the top.
        EXPECT_LT(channel_rows(top.node()), 400u);
        const float length = content_height(top.node(), ui::layout(top.node(), {236, 700}, measurer));

        // Scrolled to the middle, the rows there are built, and the column is as long.
        state.sidebar_scroll = ui::ScrollPosition{length / 2, 600};
        const El middle = view_sidebar(state);
        EXPECT_TRUE(contains_text(middle.node(), "#c10000"));
        // #c00000 is the first row, far above the middle, so it must be spaced rather than built.
        EXPECT_FALSE(contains_text(middle.node(), "#c00000"));
        EXPECT_LT(channel_rows(middle.node()), 400u);
        // (Summing 20,000 rows in floats differs by a little.)
        EXPECT_NEAR(content_height(middle.node(), ui::layout(middle.node(), {236, 700}, measurer)), length,
                    length * 1e-4f);

        // The spaces stand for exactly what they replace: a short list built
        // whole has the length the windowed one claims.
        AppState few = with_channels(300, density);
        // A view 100000 high covers the whole short list, so all 300 rows are built and nothing is
        // spaced.
        few.sidebar_scroll = ui::ScrollPosition{0, 100000};
        const El whole = view_sidebar(few);
        ASSERT_EQ(channel_rows(whole.node()), 300u);
        // At offset 4000 with a view of 300, some rows fall outside and are spaced; the two
        // laid-out heights must still agree within one pixel.
        few.sidebar_scroll = ui::ScrollPosition{4000, 300};
        const El part = view_sidebar(few);
        ASSERT_LT(channel_rows(part.node()), 300u);
        EXPECT_NEAR(content_height(part.node(), ui::layout(part.node(), {236, 700}, measurer)),
                    content_height(whole.node(), ui::layout(whole.node(), {236, 700}, measurer)), 1.0f);
    }
}

TEST(WindowedUsers, AHugeChannelBuildsTheMembersNearTheView) {
    ui::testing::FakeMeasurer measurer;
    AppState state;
    state.ui.language = Language::English;
    client::ChannelState channel("#big");
    std::vector<client::ChannelUser> members;
    // Every tenth member gets "@", so 5000 of the 50,000 are operators, which the group header
    // must count.
    for (int i = 0; i < 50000; ++i) members.push_back({"user" + std::to_string(i), i % 10 == 0 ? "@" : ""});
    channel.merge_names_members(members);
    test::add_sorted(state.snapshot.channels, std::move(channel));
    state.active_buffer = BufferKey::channel("#big");

    const El top = view_users_panel(state);
    EXPECT_TRUE(contains_text(top.node(), "OPERATORS (5000)"));
    // The operator row for user0 shows "@" before the nick as test::isolated gives it.
    EXPECT_TRUE(contains_text(top.node(), "@" + test::isolated("user0")));
    // Counts text nodes containing "user", which are the member rows; find is case-sensitive, so
    // the "USERS" and "OPERATORS" headers are not counted.
    const auto rows = [](const Node& root) {
        std::size_t count = 0;
        walk(root, [&](const Node& n, const auto&) {
            if (n.kind() == ui::NodeKind::Text && n.as<ui::TextProps>().content.find("user") != std::string::npos) {
                ++count;
            }
        });
        return count;
    };
    EXPECT_LT(rows(top.node()), 400u);
    const float length = content_height(top.node(), ui::layout(top.node(), {284, 400}, measurer));

    // Scrolled so the view of 300 ends where the content ends, the last member user49999 must be
    // built.
    state.users_scroll = ui::ScrollPosition{length - 300, 300};
    const El bottom = view_users_panel(state);
    EXPECT_TRUE(contains_text(bottom.node(), "user49999"));
    EXPECT_LT(rows(bottom.node()), 400u);
    EXPECT_NEAR(content_height(bottom.node(), ui::layout(bottom.node(), {284, 400}, measurer)), length,
                length * 1e-4f);

    // Exactly, on a list short enough to build whole.
    state.snapshot.channels = {};
    client::ChannelState small("#big");
    members.resize(300);
    small.merge_names_members(members);
    test::add_sorted(state.snapshot.channels, std::move(small));
    state.users_scroll = ui::ScrollPosition{0, 100000};
    const El whole = view_users_panel(state);
    // The whole list was built with a view of 100000; here, from offset 3000 with a view of 200,
    // fewer rows are built, yet the heights must agree within a pixel.
    state.users_scroll = ui::ScrollPosition{3000, 200};
    const El part = view_users_panel(state);
    ASSERT_LT(rows(part.node()), rows(whole.node()));
    EXPECT_NEAR(content_height(part.node(), ui::layout(part.node(), {284, 400}, measurer)),
                content_height(whole.node(), ui::layout(whole.node(), {284, 400}, measurer)), 1.0f);
}

// Wherever the panel is scrolled, what it builds is a stretch of the whole
// list: the groups' headers and members in order, a member with both symbols
// in both groups.
TEST(WindowedUsers, WhatIsBuiltIsAStretchOfTheGroupsInOrder) {
    ui::testing::FakeMeasurer measurer;
    AppState state;
    state.ui.language = Language::English;
    std::vector<client::ChannelUser> members;
    std::vector<std::string> operators;
    std::vector<std::string> voiced;
    std::vector<std::string> plain;
    for (int i = 0; i < 30000; ++i) {
        const std::string nick = "user" + std::to_string(i);
        // A nick whose index is a multiple of 70 gets "@+" and belongs to both groups. That gives
        // 3000 operators, 4286 voiced, 429 in both, and 23143 plain members.
        const std::string symbols = std::string(i % 10 == 0 ? "@" : "") + (i % 7 == 0 ? "+" : "");
        members.push_back({nick, symbols});
        // Members with symbols are expected as their symbols followed by the isolated nick, and
        // plain members as the bare nick.
        if (i % 10 == 0) operators.push_back(symbols + test::isolated(nick));
        if (i % 7 == 0) voiced.push_back(symbols + test::isolated(nick));
        if (symbols.empty()) plain.push_back(nick);
    }
    client::ChannelState channel("#big");
    channel.merge_names_members(members);
    test::add_sorted(state.snapshot.channels, std::move(channel));
    state.active_buffer = BufferKey::channel("#big");

    // The expected texts of the whole panel in order: the panel's heading texts, then each group's
    // title with its count, followed by its labels.
    std::vector<std::string> whole = {"USERS", "30000", "List"};
    const auto append = [&](std::string title, const std::vector<std::string>& labels) {
        whole.push_back(title + " (" + std::to_string(labels.size()) + ")");
        whole.insert(whole.end(), labels.begin(), labels.end());
    };
    append("OPERATORS", operators);
    append("VOICED", voiced);
    append("USERS", plain);

    const El top = view_users_panel(state);
    const float length = content_height(top.node(), ui::layout(top.node(), {284, 400}, measurer));
    for (const float offset : {0.0f, length * 0.05f, length * 0.12f, length * 0.5f, length - 300}) {
        SCOPED_TRACE(offset);
        state.users_scroll = ui::ScrollPosition{offset, 300};
        const El panel = view_users_panel(state);
        std::vector<std::string> built;
        for (std::string& text : texts(panel.node())) {
            // The texts "*" and "+" are dropped before comparing, because the expected list does
            // not hold them.
            if (text != "*" && text != "+") built.push_back(std::move(text));
        }
        ASSERT_FALSE(built.empty());
        ASSERT_LT(built.size(), 400u);
        // std::search finds the built texts as one contiguous run of the whole list, so a gap, a
        // repeat or a wrong order makes it fail.
        const auto start = std::search(whole.begin(), whole.end(), built.begin(), built.end());
        EXPECT_NE(start, whole.end()) << built.front() << " .. " << built.back();
    }
}

}  // namespace
}  // namespace velorin::gui
