/*
 * Checks the sidebar that view_sidebar builds from AppState: network profiles, channels, private
 * chats, close buttons and the outer frame. Helpers add channels to the state's snapshot and read
 * entries back out of the sidebar's scrollable column as text lists. Tests compare the entries'
 * order, text, colours and button styles with the theme helpers. press maps each entry back to the
 * UiMessage it sends. The last test lays out oversized names with a fake measurer and requires
 * nothing to overflow the sidebar's width.
 */
#include "bin/gui/views/sidebar.hpp"

#include "bin/gui/views/styles.hpp"
#include "bin/gui/views/theme.hpp"
#include "ui/fake_measurer.hpp"
#include "views/fit_check.hpp"
#include "views/frame_fixtures.hpp"
#include "views/tree_query.hpp"
#include "support/snapshots.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace velorin::gui {
namespace {

using namespace velorin::gui::testing;
using El = ui::Element<UiMessage>;
using ui::Node;
using ui::NodeKind;

// Builds a channel in the snapshot with the given members, inserted with add_sorted so the
// snapshot keeps its order.
void add_channel(AppState& state, std::string name, std::vector<std::string> members = {}) {
    client::ChannelState channel(std::move(name));
    for (const std::string& m : members) channel.ensure_user(m);
    velorin::test::add_sorted(state.snapshot.channels, std::move(channel));
}

// The column of entries inside the sidebar's scrollable.
const Node& entries(const El& sidebar) {
    // Assumes the sidebar has at least one Scrollable; front() on an empty result would be
    // undefined.
    return all_of(sidebar.node(), NodeKind::Scrollable).front()->children.at(0);
}

// Channel names in sidebar order, each with the entry's count text.
std::vector<std::string> channel_entries(const El& sidebar) {
    // Channel entries are recognised by a leading "#" text, which skips network, header and
    // private-chat entries. The second text is the name and the fourth is the member count, or
    // "..." while a join is pending, giving e.g. "#alpha 2".
    std::vector<std::string> out;
    for (const Node& child : entries(sidebar).children) {
        auto all = texts(child);
        if (!all.empty() && all.front() == "#") out.push_back(all.at(1) + " " + all.at(3));
    }
    return out;
}

// Networks are listed with their first server and a mark that is "*" when the profile's name is
// the selected one and "-" otherwise.
TEST(Sidebar, NetworksWithTheirFirstServerAndSelectionMark) {
    AppState state = english_state();
    // With no networks configured, the entry right after the first one is the EditServers button.
    EXPECT_EQ(texts(entries(view_sidebar(state)).children.at(1)), std::vector<std::string>{en(TextKey::EditServers)});

    config::ConfigStore store;
    store.config.networks = {network("Nimbrel", {{"irc.nimbrel.net", 6697, config::TransportKind::TlsTcp}}),
                             network("Empty", {}),
                             network("Nimbrel", {{"other.example", 7000, config::TransportKind::SecureWebSocket}})};
    state.config = store;
    state.selected_network = "Nimbrel";
    const ThemeColors& c = colors(state.theme_mode);

    El sidebar = view_sidebar(state);
    const Node& column = entries(sidebar);
    ASSERT_GE(column.children.size(), 5u);
    // Only the first server of a profile is shown, written as host:port.
    EXPECT_EQ(texts(column.children[1]), (std::vector<std::string>{"Nimbrel", "*", "irc.nimbrel.net:6697"}));
    EXPECT_EQ(texts(column.children[2]), (std::vector<std::string>{"Empty", "-", en(TextKey::NoServer)}));
    // A second profile of the same name shows the first one's server, and is marked too.
    EXPECT_EQ(texts(column.children[3]), (std::vector<std::string>{"Nimbrel", "*", "irc.nimbrel.net:6697"}));

    // Index 2 is the "Empty" profile; both "Nimbrel" entries count as selected because selection
    // goes by name.
    for (std::size_t i : {1u, 2u, 3u}) {
        const Node& button = column.children[i];
        ASSERT_EQ(button.kind(), NodeKind::Button);
        const bool selected = i != 2;
        const auto& props = button.as<ui::ButtonProps>();
        EXPECT_EQ(props.style, button_style(state.theme_mode, selected ? ButtonKind::Selected : ButtonKind::Ghost));
        EXPECT_EQ(props.padding, ui::Padding(4, 6));
        EXPECT_EQ(props.width, ui::Fill);
        EXPECT_EQ(press(sidebar, button), UiMessage(UiMessage::NetworkSelected{i == 2 ? "Empty" : "Nimbrel"}));
        const ui::TextProps* mark = text_props(button, selected ? "*" : "-");
        // The selected mark uses the success colour and the other mark uses faint; both are size
        // 12.
        EXPECT_EQ(mark->color, selected ? c.success : c.faint);
        EXPECT_EQ(mark->size, 12);
    }
    // Network names sit one point above the UI font size; the NoServer note is fixed at 10.
    EXPECT_EQ(text_props(sidebar.node(), "Empty")->size, state.ui.ui_font_size + 1.0f);
    EXPECT_EQ(text_props(sidebar.node(), en(TextKey::NoServer))->size, 10);

    const Node* edit = button_with(sidebar.node(), en(TextKey::EditServers));
    EXPECT_EQ(press(sidebar, *edit), UiMessage(UiMessage::OpenServerEditor{}));
    EXPECT_EQ(edit->as<ui::ButtonProps>().style, button_style(state.theme_mode, ButtonKind::Secondary));
}

// Joined channels come first in snapshot order, then channels still being joined, sorted ignoring
// case (Beta, Delta, gamma, gone).
TEST(Sidebar, JoinedChannelsThenChannelsBeingJoined) {
    AppState state = english_state();
    add_channel(state, "#alpha", {"a", "b"});
    add_channel(state, "#closed", {"a"});
    add_channel(state, "#empty");
    add_channel(state, "#leaving", {"a"});
    add_channel(state, "#rejoin", {"a"});
    // #closed and #leaving have a leave on record and must be absent from the list; #closed is
    // also marked as not sent.
    state.buffers.leave_asked("#closed");
    state.buffers.leave_not_sent("#closed");
    state.buffers.leave_asked("#leaving");
    state.buffers.leave_asked("#gone");
    // Closed, then joined again: shown where the snapshot lists it.
    state.buffers.leave_asked("#rejoin");
    // #alpha and #rejoin are already in the snapshot, so each is listed once with its count; the
    // other four become Joining entries.
    for (const char* name : {"#Beta", "#alpha", "#gamma", "#gone", "#rejoin", "#Delta"}) state.buffers.join_asked(name);

    El sidebar = view_sidebar(state);
    EXPECT_EQ(channel_entries(sidebar), (std::vector<std::string>{"#alpha 2", "#empty 0", "#rejoin 1", "#Beta ...",
                                                                  "#Delta ...", "#gamma ...", "#gone ..."}));
    // Four Joining entries: Beta, Delta, gamma and gone.
    EXPECT_EQ(buttons_with(sidebar.node(), en(TextKey::Joining)).size(), 4u);
    EXPECT_EQ(text_props(sidebar.node(), en(TextKey::Joining))->color, colors(state.theme_mode).primary);
}

TEST(Sidebar, AChannelTheUserIsNotInStaysListedAndSaysWhy) {
    AppState state = english_state();
    // Adds a snapshot channel the user is not in, optionally flagged for rejoin.
    const auto add_out = [&](std::string name, bool rejoin) {
        client::ChannelState channel(std::move(name));
        channel.joined = false;
        channel.rejoin = rejoin;
        velorin::test::add_sorted(state.snapshot.channels, std::move(channel));
    };
    add_out("#again", false);
    add_out("#kicked", false);
    add_out("#lost", true);
    // Joining it again: the join on its way is what the entry says.
    state.buffers.join_asked("#again");

    El sidebar = view_sidebar(state);
    // Channels the user is not in keep their place in the list but show "..." instead of a member
    // count.
    EXPECT_EQ(channel_entries(sidebar), (std::vector<std::string>{"#again ...", "#kicked ...", "#lost ..."}));
    // The entry's last text is its status tag.
    const auto tag_of = [&](std::string_view name) { return texts(*button_with(sidebar.node(), std::string(name))).back(); };
    // A pending join decides the tag first, then the rejoin flag (Reconnecting); otherwise the tag
    // is NotJoined, drawn in the warning colour.
    EXPECT_EQ(tag_of("#again"), en(TextKey::Joining));
    EXPECT_EQ(tag_of("#kicked"), en(TextKey::NotJoined));
    EXPECT_EQ(tag_of("#lost"), en(TextKey::Reconnecting));
    EXPECT_EQ(text_props(sidebar.node(), en(TextKey::NotJoined))->color, colors(state.theme_mode).warning);
}

// Only a mention turns a channel entry to the warning colour; plain unread lines show a count but
// keep the normal name colour.
TEST(Sidebar, ChannelEntryHighlightsMentionsOnly) {
    for (ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
        AppState state = english_state();
        state.theme_mode = mode;
        const ThemeColors& c = colors(mode);
        add_channel(state, "#mention");
        add_channel(state, "#unread");
        add_channel(state, "#quiet");
        // Activity{3, 1} shows as "@1" while Activity{4, 0} shows as "4", so the badge prefers the
        // second field whenever it is non-zero.
        state.buffers.count_lines(BufferKey::channel("#mention"), Activity{3, 1});
        state.buffers.count_lines(BufferKey::channel("#unread"), Activity{4, 0});
        state.active_buffer = BufferKey::channel("#quiet");

        El sidebar = view_sidebar(state);
        struct Case {
            std::string name;
            std::string badge;
            ui::Color badge_color;
            ui::Color name_color;
            ui::Color hash_color;
            bool selected;
        };
        // Columns: name, badge text, then the badge, name and hash colours, then whether the entry
        // is the active buffer.
        for (const Case& k : {Case{"#mention", "@1", c.warning, c.warning, c.warning, false},
                              Case{"#unread", "4", c.primary, c.text, c.faint, false},
                              Case{"#quiet", "", c.text, c.text, c.faint, true}}) {
            SCOPED_TRACE(k.name);
            const Node* entry = button_with(sidebar.node(), k.name);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(press(sidebar, *entry), UiMessage(UiMessage::SelectBuffer{BufferKey::channel(k.name)}));
            EXPECT_EQ(entry->as<ui::ButtonProps>().style,
                      button_style(mode, k.selected ? ButtonKind::Selected : ButtonKind::Ghost));
            EXPECT_EQ(entry->as<ui::ButtonProps>().padding, ui::Padding(3, 6));
            const Node& line = entry->children.at(0);
            EXPECT_EQ(line.as<ui::RowProps>().spacing, 7);
            const auto& hash = line.children.at(0).as<ui::TextProps>();
            const auto& name = line.children.at(1).as<ui::TextProps>();
            const auto& badge = line.children.at(2).as<ui::TextProps>();
            EXPECT_EQ(hash.color, k.hash_color);
            EXPECT_EQ(hash.size, 13);
            EXPECT_EQ(name.color, k.name_color);
            EXPECT_EQ(name.font, ui::Font::Monospace);
            EXPECT_EQ(name.width, ui::Fill);
            EXPECT_EQ(badge.content, k.badge);
            EXPECT_EQ(badge.size, 11);
            if (!k.badge.empty()) {
                EXPECT_EQ(badge.color, k.badge_color);
                EXPECT_EQ(badge.font, ui::Font::Monospace);
            }
        }
    }
}

// In private chats any unread line turns the mark and the name to the warning colour, unlike
// channels.
TEST(Sidebar, PrivateChatsHighlightAnyUnreadLine) {
    AppState state = english_state();
    state.buffers.open_private("bob");
    state.buffers.open_private("alice");
    state.buffers.count_lines(BufferKey::private_chat("bob"), Activity{2, 0});
    state.active_buffer = BufferKey::private_chat("alice");
    const ThemeColors& c = colors(state.theme_mode);

    El sidebar = view_sidebar(state);
    const Node* bob = button_with(sidebar.node(), "bob");
    const Node* alice = button_with(sidebar.node(), "alice");
    ASSERT_NE(bob, nullptr);
    ASSERT_NE(alice, nullptr);
    // An entry with no unread lines still has a badge text, just an empty one.
    EXPECT_EQ(texts(*bob), (std::vector<std::string>{"*", "bob", "2"}));
    EXPECT_EQ(texts(*alice), (std::vector<std::string>{"*", "alice", ""}));
    EXPECT_EQ(text_props(*bob, "*")->color, c.warning);
    EXPECT_EQ(text_props(*bob, "bob")->color, c.warning);
    EXPECT_EQ(text_props(*alice, "*")->color, c.success);
    EXPECT_EQ(text_props(*alice, "alice")->color, c.text);
    EXPECT_EQ(alice->as<ui::ButtonProps>().style, button_style(state.theme_mode, ButtonKind::Selected));
    EXPECT_EQ(press(sidebar, *bob), UiMessage(UiMessage::SelectBuffer{BufferKey::private_chat("bob")}));

    // Sorted ignoring case, after the PRIVATE CHATS header with its mark.
    const Node& column = entries(sidebar);
    std::vector<std::string> tail;
    // Reads the second text of the last three entries: the private-chats header's "+" mark, then
    // the two chats.
    for (std::size_t i = column.children.size() - 3; i < column.children.size(); ++i) {
        tail.push_back(texts(column.children[i]).at(1));
    }
    // bob was opened before alice, yet alice comes first, so the list is sorted and not kept in
    // opening order.
    EXPECT_EQ(tail, (std::vector<std::string>{"+", "alice", "bob"}));
}

// Each entry gets a close button; only the entry equal to pending_close shows "!" in Danger style,
// the others show "x" in Ghost style.
TEST(Sidebar, CloseButtonShowsThePendingBufferOnly) {
    AppState state = english_state();
    add_channel(state, "#a");
    add_channel(state, "#b");
    state.pending_close = BufferKey::channel("#b");
    const ThemeColors& c = colors(state.theme_mode);

    El sidebar = view_sidebar(state);
    const Node* quiet = button_with(sidebar.node(), "x");
    const Node* pending = button_with(sidebar.node(), "!");
    ASSERT_NE(quiet, nullptr);
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(buttons_with(sidebar.node(), "!").size(), 1u);
    EXPECT_EQ(press(sidebar, *quiet), UiMessage(UiMessage::CloseBuffer{BufferKey::channel("#a")}));
    EXPECT_EQ(press(sidebar, *pending), UiMessage(UiMessage::CloseBuffer{BufferKey::channel("#b")}));
    EXPECT_EQ(quiet->as<ui::ButtonProps>().style, button_style(state.theme_mode, ButtonKind::Ghost));
    EXPECT_EQ(pending->as<ui::ButtonProps>().style, button_style(state.theme_mode, ButtonKind::Danger));
    for (const Node* b : {quiet, pending}) {
        // Both kinds of close button share a fixed 24 width with no horizontal padding, so
        // switching to "!" does not move the row.
        EXPECT_EQ(b->as<ui::ButtonProps>().width, ui::Length(24));
        EXPECT_EQ(b->as<ui::ButtonProps>().padding, ui::Padding(3, 0));
    }
    EXPECT_EQ(text_props(sidebar.node(), "x")->color, c.muted);
    EXPECT_EQ(text_props(sidebar.node(), "!")->color, c.danger);

    // The same name as a private chat is another buffer.
    state.pending_close = BufferKey::private_chat("#a");
    EXPECT_TRUE(buttons_with(view_sidebar(state).node(), "!").empty());
}

// The frame width stays 236 in both densities; only the padding (10 or 7) and the entry spacing (5
// or 3) change.
TEST(Sidebar, FrameInBothDensities) {
    for (UiDensity density : {UiDensity::Compact, UiDensity::Normal}) {
        AppState state;
        state.ui.density = density;
        const bool normal = density == UiDensity::Normal;
        El sidebar = view_sidebar(state);
        ASSERT_EQ(sidebar.node().kind(), NodeKind::Container);
        const auto& frame = sidebar.node().as<ui::ContainerProps>();
        EXPECT_EQ(frame.width, ui::Length(236));
        EXPECT_EQ(frame.height, ui::Fill);
        EXPECT_EQ(frame.padding, ui::Padding(normal ? 10 : 7));
        EXPECT_EQ(frame.style, container_style(state.theme_mode, PanelKind::Bar));
        EXPECT_EQ(entries(sidebar).as<ui::ColumnProps>().spacing, normal ? 5 : 3);
    }
}

// Very long names, a network with no servers and huge activity counts must still lay out within
// 236 in every language.
TEST(Sidebar, LongNamesFitItsWidthInEveryLanguage) {
    ui::testing::FakeMeasurer measurer;
    for (Language language : all_languages) {
        SCOPED_TRACE(std::string(language_name(language)));
        AppState state;
        state.ui.language = language;
        config::ConfigStore store;
        store.config.networks = {network(std::string(90, 'N'), {{std::string(120, 'h'), 6697, config::TransportKind::TlsTcp}}),
                                 network("Empty", {})};
        state.config = store;
        add_channel(state, "#" + std::string(150, 'c'));
        state.buffers.join_asked("#" + std::string(150, 'j'));
        state.buffers.open_private(std::string(100, 'p'));
        state.buffers.count_lines(BufferKey::private_chat(std::string(100, 'p')), Activity{123456, 0});
        // 4000000000 stays within a 32-bit unsigned count and gives the widest badge this test
        // uses.
        state.buffers.count_lines(BufferKey::channel(state.snapshot.channels.front().name),
                                  Activity{4000000000u, 4000000000u});

        El sidebar = view_sidebar(state);
        auto problems = fit_problems(sidebar.node(), ui::layout(sidebar.node(), {236, 600}, measurer), 236, measurer);
        // The streamed message is evaluated only when the check fails, so front() runs only on a
        // non-empty list.
        EXPECT_TRUE(problems.empty()) << problems.front().what.substr(0, 60);
    }
}

}  // namespace
}  // namespace velorin::gui
