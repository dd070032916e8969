/*
 * Checks the users panel built by view_users_panel for a channel's member list. Members are
 * grouped into operators, voiced and users by their prefix symbols, with rows that open a private
 * chat. The header carries a member count, and a placeholder fills the body when there is no
 * channel or no names. The panel's frame, spacing, fonts and colours follow the theme mode,
 * density and font size. Helpers build an AppState with one active "#rust" channel, then read
 * texts back from the panel's scrollable column. The column's first child is the header row and
 * each later child holds the rows.
 */
#include "bin/gui/views/users.hpp"

#include "bin/gui/views/styles.hpp"
#include "bin/gui/views/theme.hpp"
#include "views/frame_fixtures.hpp"
#include "views/tree_query.hpp"
#include "support/isolated.hpp"
#include "support/snapshots.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace velorin::gui {
namespace {

using namespace velorin::gui::testing;
using velorin::test::isolated;
using El = ui::Element<UiMessage>;
using ui::Node;
using ui::NodeKind;

// Each member is given as {nick, prefix symbols}. The channel is put into the snapshot through
// add_sorted and made the active buffer, with English text so the labels can be compared.
AppState state_with_channel(std::vector<client::ChannelUser> members) {
    AppState state;
    state.ui.language = Language::English;
    client::ChannelState channel("#rust");
    channel.users = client::MemberList(std::move(members));
    velorin::test::add_sorted(state.snapshot.channels, std::move(channel));
    state.active_buffer = BufferKey::channel("#rust");
    return state;
}

// The texts of the panel below its header row, in order.
std::vector<std::string> body_texts(const El& panel) {
    // This relies on the layout: the first Scrollable's first child is the column. The .at calls
    // throw if that shape changes.
    const Node& column = all_of(panel.node(), NodeKind::Scrollable).front()->children.at(0);
    std::vector<std::string> out;
    for (std::size_t i = 1; i < column.children.size(); ++i) {
        for (std::string& t : texts(column.children[i])) {
            // Each member row has a "*" text and a "+" text beside its label. These are dropped so
            // that only headers and labels are compared.
            if (t != "*" && t != "+") out.push_back(std::move(t));
        }
    }
    return out;
}

std::string header_count(const El& panel) {
    const Node& column = all_of(panel.node(), NodeKind::Scrollable).front()->children.at(0);
    // The count is the second text in the header row. Index 0 is the "Users" title, whose colour
    // is checked further down.
    return texts(column.children.at(0)).at(1);
}

TEST(UsersPanel, GroupsMembersByPrefixInStoredOrder) {
    // Alice's "@+" puts her in both operators and voiced. Dave's "%" counts as neither, so he
    // lands in USERS. Erin's "~@" makes her an operator. The header count of 5 counts each member
    // once.
    AppState state = state_with_channel({{"alice", "@+"}, {"bob", "+"}, {"carol", ""}, {"dave", "%"}, {"erin", "~@"}});
    El panel = view_users_panel(state);
    EXPECT_EQ(header_count(panel), "5");
    // The symbols stand apart from an isolated nick; a nick without any stands alone.
    EXPECT_EQ(body_texts(panel),
              (std::vector<std::string>{"OPERATORS (2)", "@+" + isolated("alice"), "~@" + isolated("erin"), "VOICED (2)",
                                        "@+" + isolated("alice"), "+" + isolated("bob"), "USERS (2)", "carol", "dave"}));

    // Rows open a private chat with the bare nick, whatever their label.
    for (const auto& [label, nick] : {std::pair{"@+" + isolated("alice"), "alice"},
                                      {"~@" + isolated("erin"), "erin"},
                                      {std::string("dave"), "dave"}}) {
        // Every matching button is checked, because alice has one row per group she appears in.
        for (const Node* row : buttons_with(panel.node(), label)) {
            EXPECT_EQ(press(panel, *row), UiMessage(UiMessage::OpenPrivate{nick})) << label;
        }
    }
    EXPECT_EQ(buttons_with(panel.node(), "@+" + isolated("alice")).size(), 2u);
}

TEST(UsersPanel, EmptyGroupsShowNoHeader) {
    AppState state = state_with_channel({{"carol", ""}});
    EXPECT_EQ(body_texts(view_users_panel(state)), (std::vector<std::string>{"USERS (1)", "carol"}));

    // The whole state is rebuilt, so the carol channel does not carry over into this case.
    state = state_with_channel({{"op", "@"}});
    EXPECT_EQ(body_texts(view_users_panel(state)), (std::vector<std::string>{"OPERATORS (1)", "@" + isolated("op")}));
}

TEST(UsersPanel, CountAndPlaceholderWithoutMembers) {
    struct Case {
        std::string_view name;
        std::optional<BufferKey> buffer;
        std::string count;
        std::string body;
    };
    const Case cases[] = {
        {"no buffer", std::nullopt, "-", en(TextKey::SelectChannel)},
        {"private chat", BufferKey::private_chat("#rust"), "-", en(TextKey::SelectChannel)},
        {"join pending", BufferKey::channel("#new"), "0", en(TextKey::SelectChannel)},
        {"no names yet", BufferKey::channel("#rust"), "0", en(TextKey::NoNamesReceived)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        AppState state = state_with_channel({});
        // "#new" is not in the snapshot, so it counts 0 but still asks for a channel. A private
        // chat is not a channel and shows "-". An existing channel with no members gets the
        // no-names text.
        state.active_buffer = c.buffer;
        El panel = view_users_panel(state);
        EXPECT_EQ(header_count(panel), c.count);
        EXPECT_EQ(body_texts(panel), std::vector<std::string>{c.body});
        // These checks expect the dark faint colour because state_with_channel leaves the default
        // dark theme mode.
        EXPECT_EQ(text_props(panel.node(), c.body)->size, 11);
        EXPECT_EQ(text_props(panel.node(), c.body)->color, DARK_COLORS.faint);
    }
}

TEST(UsersPanel, LooksInBothDensitiesAndThemes) {
    for (ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
        for (UiDensity density : {UiDensity::Compact, UiDensity::Normal}) {
            AppState state = state_with_channel({{"alice", "@"}});
            state.theme_mode = mode;
            state.ui.density = density;
            // The nick labels follow this size (14 below), while the header and List texts stay at
            // 10.
            state.ui.ui_font_size = 14;
            const bool normal = density == UiDensity::Normal;
            const ThemeColors& c = colors(mode);
            El panel = view_users_panel(state);
            const Node& root = panel.node();

            ASSERT_EQ(root.kind(), NodeKind::Container);
            const auto& frame = root.as<ui::ContainerProps>();
            EXPECT_EQ(frame.style, container_style(mode, PanelKind::Bar));
            // Density scales only the frame padding (10 or 7) and the column spacing (5 or 3). The
            // row padding and spacing below are the same in every case.
            EXPECT_EQ(frame.padding, ui::Padding(normal ? 10 : 7));
            EXPECT_EQ(frame.width, ui::Fill);
            EXPECT_EQ(frame.height, ui::Fill);
            const Node& scroll = root.children.at(0);
            ASSERT_EQ(scroll.kind(), NodeKind::Scrollable);
            EXPECT_EQ(scroll.as<ui::ScrollableProps>().height, ui::Fill);
            EXPECT_EQ(scroll.children.at(0).as<ui::ColumnProps>().spacing, normal ? 5 : 3);

            const Node* list = button_with(root, en(TextKey::List));
            ASSERT_NE(list, nullptr);
            // The List button in the header toggles the channel list instead of opening a chat.
            EXPECT_EQ(press(panel, *list), UiMessage(UiMessage::ToggleChannelList{}));
            EXPECT_EQ(list->as<ui::ButtonProps>().padding, ui::Padding(1, 4));
            EXPECT_EQ(list->as<ui::ButtonProps>().style, button_style(mode, ButtonKind::Ghost));
            EXPECT_EQ(text_props(root, en(TextKey::List))->size, 10);
            EXPECT_EQ(text_props(root, en(TextKey::Users))->color, c.muted);

            const ui::TextProps* header = text_props(root, "OPERATORS (1)");
            EXPECT_EQ(header->size, 10);
            EXPECT_EQ(header->color, c.faint);

            const Node* row = button_with(root, "@" + isolated("alice"));
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->as<ui::ButtonProps>().width, ui::Fill);
            EXPECT_EQ(row->as<ui::ButtonProps>().padding, ui::Padding(2, 4));
            EXPECT_EQ(row->as<ui::ButtonProps>().style, button_style(mode, ButtonKind::Ghost));
            const Node& line = row->children.at(0);
            EXPECT_EQ(line.as<ui::RowProps>().spacing, 6);
            EXPECT_EQ(line.as<ui::RowProps>().align_y, ui::Alignment::Start);
            const auto& dot = line.children.at(0).as<ui::TextProps>();
            const auto& label = line.children.at(1).as<ui::TextProps>();
            const auto& plus = line.children.at(2).as<ui::TextProps>();
            // The "*" before a nick is a 9-point success-coloured mark. The "+" after it is an
            // 11-point primary-coloured mark.
            EXPECT_EQ(std::make_tuple(dot.content, dot.size, dot.color), std::make_tuple(std::string("*"), 9.0f, c.success));
            EXPECT_EQ(label.font, ui::Font::Monospace);
            EXPECT_EQ(label.size, 14);
            EXPECT_EQ(label.color, c.text);
            EXPECT_EQ(std::make_tuple(plus.content, plus.size, plus.color), std::make_tuple(std::string("+"), 11.0f, c.primary));
        }
    }
}

}  // namespace
}  // namespace velorin::gui
