/*
 * Tests the right panel and the channel list it can hold. The tests cover filtering and the row
 * limit, topics stripped of formatting, and how each row shows and acts on a channel's join state.
 * They also check spacing and padding by density, the info block's lines, and fitting long texts
 * at the panel's 284 width in every language. set_list fills the snapshot's channel list and
 * row_names reads the rows back from the view, so most tests only vary AppState and read the tree.
 */
#include "bin/gui/views/right_panel.hpp"

#include "bin/gui/views/styles.hpp"
#include "bin/gui/views/theme.hpp"
#include "ui/fake_measurer.hpp"
#include "views/fit_check.hpp"
#include "views/frame_fixtures.hpp"
#include "views/tree_query.hpp"
#include "support/isolated.hpp"
#include "support/snapshots.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace velorin::gui {
namespace {

using namespace velorin::gui::testing;
using velorin::test::isolated;
using El = ui::Element<UiMessage>;
using ui::Node;
using ui::NodeKind;

// Replaces the snapshot's list; each entry gets the topic "topic of <name>" and a user count of 7.
void set_list(AppState& state, const std::vector<std::string>& names) {
    client::SharedList<client::ChannelListEntry> list;
    for (const std::string& name : names) list.push_back({name, "topic of " + name, 7});
    state.snapshot.channel_list = list;
}

// The channel names of the list's rows, in order.
std::vector<std::string> row_names(const El& list) {
    // Rows sit in the column inside the view's first Scrollable. Its first two children are passed
    // over, only Button children count, and each row is named by its first text.
    const Node& column = all_of(list.node(), NodeKind::Scrollable).front()->children.at(0);
    std::vector<std::string> out;
    for (std::size_t i = 2; i < column.children.size(); ++i) {
        if (column.children[i].kind() == NodeKind::Button) out.push_back(texts(column.children[i]).front());
    }
    return out;
}

TEST(ChannelList, FiltersByAsciiCaseAndStopsAtTheRowLimit) {
    AppState state = english_state();
    std::vector<std::string> many;
    // Forty names, #c100 to #c139; the view shows only the first CHANNEL_LIST_ROW_LIMIT while the
    // count text still says 40.
    for (int i = 0; i < 40; ++i) many.push_back("#c" + std::to_string(100 + i));
    set_list(state, many);
    El list = view_channel_list(state);
    EXPECT_EQ(row_names(list), std::vector<std::string>(many.begin(), many.begin() + CHANNEL_LIST_ROW_LIMIT));
    EXPECT_TRUE(contains_text(list.node(), "40"));
    EXPECT_FALSE(contains_text(list.node(), en(TextKey::NoResults)));

    // Six names: mixed ASCII case, spaces, and one with non-ASCII bytes.
    set_list(state, {"#Help-es", "#help", "#helpdesk x", "#rust", "#\xC3\x89t\xC3\xA9", "#a b"});
    struct Case {
        std::string filter;
        std::vector<std::string> rows;
    };
    // HELP matches three names by ASCII case folding, and a single space matches the two names
    // that hold one. The non-ASCII filter whose bytes differ from the name's matches nothing.
    const Case cases[] = {
        {"", {"#Help-es", "#help", "#helpdesk x", "#rust", "#\xC3\x89t\xC3\xA9", "#a b"}},
        {"HELP", {"#Help-es", "#help", "#helpdesk x"}},
        {" ", {"#helpdesk x", "#a b"}},
        {" x", {"#helpdesk x"}},
        // Letters outside ASCII are compared as they are.
        {"\xC3\xA9", {"#\xC3\x89t\xC3\xA9"}},
        {"\xC3\x89T\xC3\x89", {}},
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        state.channel_filter = c.filter;
        list = view_channel_list(state);
        EXPECT_EQ(row_names(list), c.rows);
        // The count stays the whole list.
        EXPECT_TRUE(contains_text(list.node(), "6"));
        // The no-results text shows exactly when no row matches.
        EXPECT_EQ(contains_text(list.node(), en(TextKey::NoResults)), c.rows.empty());
        const Node* field = find_input(list.node(), en(TextKey::FilterChannel));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->as<ui::TextInputProps>().value, c.filter);
    }

    // With an empty list the hint shows instead of no-results, even under a filter matching
    // nothing.
    set_list(state, {});
    state.channel_filter = "zzz";
    list = view_channel_list(state);
    EXPECT_TRUE(contains_text(list.node(), en(TextKey::ListHint)));
    EXPECT_FALSE(contains_text(list.node(), en(TextKey::NoResults)));
}

TEST(ChannelList, TopicsAreShownWithoutFormattingCodes) {
    AppState state = english_state();
    client::SharedList<client::ChannelListEntry> list;
    list.push_back({"#rust", "\x02Rust\x02 \x03" "04,01talk\x0F", 7});
    state.snapshot.channel_list = list;
    El panel = view_channel_list(state);
    // Bold and colour codes with their arguments are dropped from the topic, leaving Rust talk.
    EXPECT_TRUE(contains_text(panel.node(), "Rust talk"));
}

TEST(ChannelList, RowsShowJoinStateAndSendSelectOrJoin) {
    AppState state = english_state();
    // Six rows; three of them, #joined, #leaving and #closed, are also channels in the snapshot.
    set_list(state, {"#joined", "#leaving", "#closed", "#pending", "#other", "#both"});
    for (const std::string name : {"#joined", "#leaving", "#closed"}) {
        velorin::test::add_sorted(state.snapshot.channels, client::ChannelState(name));
    }
    rejoin_kicked(state, "#both");
    // #leaving has a part asked; #closed has one asked and then marked not sent; #pending has a
    // join asked; #other is only the active buffer.
    state.buffers.leave_asked("#leaving");
    state.buffers.leave_asked("#closed");
    state.buffers.leave_not_sent("#closed");
    state.buffers.join_asked("#pending");
    state.active_buffer = BufferKey::channel("#other");
    const ThemeColors& c = colors(state.theme_mode);

    struct Case {
        std::string name;
        std::string tag;
        bool select;
        ui::Color name_color;
    };
    // Each case gives the row's tag text, whether pressing selects the buffer rather than joining,
    // and the name's colour. A row with a part asked, sent or not, acts like one never joined.
    const Case cases[] = {
        {"#joined", en(TextKey::Joined), true, c.text},
        {"#leaving", "", false, c.text},
        {"#closed", "", false, c.text},
        {"#pending", en(TextKey::Joining), true, c.primary},
        {"#other", "", false, c.text},
        // In the snapshot and being joined again: joined wins the tag, the colour says joining.
        {"#both", en(TextKey::Joined), true, c.primary},
    };
    El list = view_channel_list(state);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Node* row = button_with(list.node(), k.name);
        ASSERT_NE(row, nullptr);
        // A row's texts are name, tag, count and topic, with an empty string where there is no
        // tag.
        EXPECT_EQ(texts(*row), (std::vector<std::string>{k.name, k.tag, "7", "topic of " + k.name}));
        EXPECT_EQ(press(list, *row), k.select ? UiMessage(UiMessage::SelectBuffer{BufferKey::channel(k.name)})
                                              : UiMessage(UiMessage::JoinChannel{k.name}));
        const auto& props = row->as<ui::ButtonProps>();
        EXPECT_EQ(props.style,
                  button_style(state.theme_mode, k.name == "#other" ? ButtonKind::Selected : ButtonKind::Ghost));
        EXPECT_EQ(props.padding, ui::Padding(3, 4));
        EXPECT_EQ(props.width, ui::Fill);
        // Names are in monospace; topics are at size 10 in the faint colour.
        const ui::TextProps* name = text_props(*row, k.name);
        EXPECT_EQ(name->color, k.name_color);
        EXPECT_EQ(name->font, ui::Font::Monospace);
        const ui::TextProps* topic = text_props(*row, "topic of " + k.name);
        EXPECT_EQ(topic->size, 10);
        EXPECT_EQ(topic->color, c.faint);
    }

    // The tag and the count never run together ("joined7").
    ui::testing::FakeMeasurer measurer;
    // Laid out at the panel's 284 width. The first Joined tag and the first count both belong to
    // the #joined row, which must leave at least 4 between them.
    const ui::LayoutNode laid = ui::layout(list.node(), {284, 600}, measurer);
    const auto tag = text_rects(list.node(), laid, en(TextKey::Joined));
    const auto counts = text_rects(list.node(), laid, "7");
    ASSERT_FALSE(tag.empty());
    // Every one of the six rows shows the count 7, and no other text is exactly 7.
    ASSERT_EQ(counts.size(), std::size(cases));
    EXPECT_GE(counts.front().x - tag.front().right(), 4);

    const Node* close = button_with(list.node(), en(TextKey::Close));
    ASSERT_NE(close, nullptr);
    // Close toggles the list; the filter sends each change and nothing on Enter.
    EXPECT_EQ(press(list, *close), UiMessage(UiMessage::ToggleChannelList{}));
    EXPECT_EQ(close->as<ui::ButtonProps>().padding, ui::Padding(1, 4));
    const Node* field = find_input(list.node(), en(TextKey::FilterChannel));
    EXPECT_EQ(input(list, *field, "ru"), UiMessage(UiMessage::ChannelFilterChanged{"ru"}));
    EXPECT_FALSE(submit(list, *field).has_value());
}

TEST(RightPanel, BlocksSpacingsAndPaddingsByDensity) {
    for (UiDensity density : {UiDensity::Compact, UiDensity::Normal}) {
        for (bool list_open : {false, true}) {
            AppState state = english_state();
            state.ui.density = density;
            state.channel_list_open = list_open;
            // Normal density widens the gaps: block spacing 8 against 5, block padding 10 against
            // 7, list row spacing 5 against 3.
            const bool normal = density == UiDensity::Normal;
            El panel = view_right_panel(state);
            const Node& outer = panel.node();

            ASSERT_EQ(outer.kind(), NodeKind::Container);
            const auto& props = outer.as<ui::ContainerProps>();
            // A fixed 284 width and full height, with no style or padding of its own; the blocks
            // carry the Bar style.
            EXPECT_EQ(props.width, ui::Length(284));
            EXPECT_EQ(props.height, ui::Fill);
            EXPECT_FALSE(props.style.has_value());
            EXPECT_EQ(props.padding, ui::Padding());
            const Node& blocks = outer.children.at(0);
            EXPECT_EQ(blocks.as<ui::ColumnProps>().spacing, normal ? 8 : 5);
            // Two blocks, or three with the list open; the list is then the second, and the info
            // block is always the last.
            ASSERT_EQ(blocks.children.size(), list_open ? 3u : 2u);
            for (const Node& block : blocks.children) {
                ASSERT_EQ(block.kind(), NodeKind::Container);
                EXPECT_EQ(block.as<ui::ContainerProps>().padding, ui::Padding(normal ? 10 : 7));
                EXPECT_EQ(block.as<ui::ContainerProps>().style, container_style(state.theme_mode, PanelKind::Bar));
            }
            if (list_open) {
                const Node& list = blocks.children[1];
                const Node& scroll = *all_of(list, NodeKind::Scrollable).front();
                // The list scrolls within 210 and its block shrinks to fit.
                EXPECT_EQ(scroll.as<ui::ScrollableProps>().height, ui::Length(210));
                EXPECT_EQ(scroll.children.at(0).as<ui::ColumnProps>().spacing, normal ? 5 : 3);
                EXPECT_EQ(list.as<ui::ContainerProps>().height, ui::Shrink);
            }
            const Node& info = blocks.children.back();
            EXPECT_EQ(info.as<ui::ContainerProps>().height, ui::Fill);
            ASSERT_EQ(info.children.at(0).kind(), NodeKind::Scrollable);
            EXPECT_EQ(info.children.at(0).as<ui::ScrollableProps>().height, ui::Fill);
            EXPECT_EQ(info.children.at(0).children.at(0).as<ui::ColumnProps>().spacing, 5);
            // The info block's toggle reads Channels while the list is open and List while closed,
            // and sends the same toggle either way.
            const Node* toggle = button_with(info, list_open ? en(TextKey::Channels) : en(TextKey::List));
            ASSERT_NE(toggle, nullptr);
            EXPECT_EQ(press(panel, *toggle), UiMessage(UiMessage::ToggleChannelList{}));
        }
    }
}

TEST(RightPanel, InfoBlockShowsTitleServerTopicAndTheLastWhois) {
    AppState state = english_state();
    const ThemeColors& c = colors(state.theme_mode);
    client::ChannelState rust("#rust");
    rust.topic = "Rust talk";
    velorin::test::add_sorted(state.snapshot.channels, rust);
    client::WhoisInfo amy("amy");
    amy.realname = "Amy A";
    client::WhoisInfo zed("zed");
    // Two WHOIS results; the info block shows only the last, zed, so amy's real name is absent at
    // first.
    state.snapshot.whois = {amy, zed};

    // Texts of the info block, the last block of the panel.
    auto info_texts = [](const El& panel) { return texts(panel.node().children.at(0).children.back()); };

    state.active_buffer = BufferKey::channel("#rust");
    El panel = view_right_panel(state);
    // A channel buffer shows the title, no server, the channel's topic in the muted colour, then
    // the WHOIS line in the primary colour.
    EXPECT_EQ(info_texts(panel), (std::vector<std::string>{en(TextKey::Info), en(TextKey::List), isolated("#rust"),
                                                           en(TextKey::NoServer), "Rust talk",
                                                           "WHOIS " + isolated("zed")}));
    EXPECT_EQ(text_props(panel.node(), "WHOIS " + isolated("zed"))->color, c.primary);
    EXPECT_EQ(text_props(panel.node(), "Rust talk")->color, c.muted);

    state.snapshot.whois = {amy};
    // With amy's WHOIS last and a private chat with amy open, her real name follows the WHOIS
    // line.
    state.active_buffer = BufferKey::private_chat("amy");
    panel = view_right_panel(state);
    EXPECT_EQ(info_texts(panel), (std::vector<std::string>{en(TextKey::Info), en(TextKey::List),
                                                           en(TextKey::Private) + ": " + isolated("amy"),
                                                           en(TextKey::NoServer), "WHOIS " + isolated("amy"), "Amy A"}));
}

TEST(RightPanel, LongTextsFitTheColumnInEveryLanguage) {
    ui::testing::FakeMeasurer measurer;
    const std::string long_word(300, 'x');
    for (Language language : all_languages) {
        SCOPED_TRACE(std::string(language_name(language)));
        AppState state;
        state.ui.language = language;
        state.channel_list_open = true;
        client::ChannelState channel("#" + long_word);
        channel.topic = long_word;
        // Two 80-character members, one with the prefix string @+.
        channel.users = client::MemberList({{std::string(80, 'n'), "@+"}, {std::string(80, 'm'), ""}});
        velorin::test::add_sorted(state.snapshot.channels, channel);
        state.active_buffer = BufferKey::channel(channel.name);
        set_list(state, {"#" + long_word, "#" + std::string(40, 'y')});
        // The second list row has a join asked, so its tag is drawn as well.
        state.buffers.join_asked("#" + std::string(40, 'y'));
        client::WhoisInfo whois(std::string(90, 'w'));
        whois.realname = long_word;
        state.snapshot.whois = {whois};

        El panel = view_right_panel(state);
        auto problems = fit_problems(panel.node(), ui::layout(panel.node(), {284, 560}, measurer), 284, measurer);
        // The streamed message is evaluated only on failure, so front() is read only when problems
        // is non-empty.
        EXPECT_TRUE(problems.empty()) << problems.front().what.substr(0, 60);
    }
}

}  // namespace
}  // namespace velorin::gui
