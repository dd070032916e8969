/*
 * Checks the bar views built from an application state. The top bar holds a title, a network pick
 * list, a server label and a group of controls. The join bar holds a channel input, a title and
 * buttons. The status bar holds a link badge, an optional notice, server, buffer, unsent and
 * unread counts, and the technical log count. Small helpers unwrap each bar's container to its row
 * and read text props, recording a failure when the shape differs. The labels derived from
 * configuration are tested alone first, then through the bars across themes, densities, languages
 * and session states. Buttons are checked by pressing them to get the message they send.
 */
#include "bin/gui/views/bars.hpp"

#include "bin/gui/views/styles.hpp"
#include "bin/gui/views/theme.hpp"
#include "views/frame_fixtures.hpp"
#include "views/tree_query.hpp"
#include "support/isolated.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace velorin::gui {
namespace {

using namespace testing;
using velorin::test::isolated;
using config::TransportKind;
using El = ui::Element<UiMessage>;

// The row inside a bar's container.
const Node& bar_row(const El& bar) {
    // EXPECT is used rather than ASSERT because ASSERT macros only work in functions returning
    // void. A wrong shape is recorded, and the row is still returned for the caller's own checks.
    const Node& frame = bar.node();
    EXPECT_EQ(frame.kind(), NodeKind::Container);
    EXPECT_EQ(frame.children.size(), 1u);
    EXPECT_EQ(frame.children.front().kind(), NodeKind::Row);
    return frame.children.front();
}

// Using at() throws on an index past the row's children, so a wrong index fails the test instead
// of reading out of range.
const ui::TextProps& text_at(const Node& row, std::size_t i) {
    EXPECT_EQ(row.children.at(i).kind(), NodeKind::Text) << "child " << i;
    return row.children.at(i).as<ui::TextProps>();
}

// The top bar's group of controls, after the title, the picker and the server label.
const Node& top_controls(const El& bar) {
    // The controls group is the last of the row's four children.
    const Node& row = bar_row(bar);
    EXPECT_EQ(row.children.size(), 4u);
    EXPECT_EQ(row.children.at(3).kind(), NodeKind::Row);
    return row.children.at(3);
}

// Spaces that do not break read as spaces.
std::string plain(std::string text) {
    for (std::size_t at = text.find("\u00a0"); at != std::string::npos; at = text.find("\u00a0", at)) {
        text.replace(at, 2, " ");
    }
    return text;
}

TEST(NetworkNames, KeepConfigurationOrderAndDuplicates) {
    // Names keep the configuration's order and any duplicates; an empty configuration gives no
    // names.
    EXPECT_EQ(collect_network_names({network("Zeta"), network("alpha"), network("Zeta")}),
              (std::vector<std::string>{"Zeta", "alpha", "Zeta"}));
    EXPECT_TRUE(collect_network_names({}).empty());
}

TEST(ServerAndTransportLabels, FollowTheSelectedNetworksFirstServer) {
    struct Case {
        const char* name;
        bool with_config;
        std::optional<std::string> selected;
        std::string server;
        std::string transport;
    };
    // The fallbacks are read in English because each case starts from english_state.
    const std::string no_server = en(TextKey::NoServer);
    const std::string no_transport = en(TextKey::NoTransport);
    // The lookup is an exact, case-sensitive match on the network name. Among duplicates the first
    // network wins, and only its first server is used. The label is host:port followed by the
    // transport name, so "Web" shows ws.example.org:443 / WSS even though a TLS server follows it.
    const Case cases[] = {
        {"no configuration", false, "Nimbrel", no_server, no_transport},
        {"nothing selected", true, std::nullopt, no_server, no_transport},
        {"unknown name", true, "Missing", no_server, no_transport},
        {"case differs", true, "nimbrel", no_server, no_transport},
        {"network without servers", true, "Empty", no_server, no_transport},
        {"TLS server", true, "Nimbrel", "irc.nimbrel.net:6697 / TLS TCP", "TLS TCP"},
        {"WebSocket server, first of two", true, "Web", "ws.example.org:443 / WSS", "WSS"},
        {"first of duplicates wins", true, "Dup", "one.example:65535 / TLS TCP", "TLS TCP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = english_state();
        // Without configuration the state stays as english_state builds it, so even a selected
        // name finds no network.
        if (c.with_config) {
            state = state_with_networks({
                network("Nimbrel", {server("irc.nimbrel.net", 6697)}),
                network("Empty"),
                network("Web", {server("ws.example.org", 443, TransportKind::SecureWebSocket),
                                server("irc.example.org", 6697)}),
                network("Dup", {server("one.example", 65535)}),
                network("Dup", {server("two.example", 7000)}),
            });
        }
        state.selected_network = c.selected;
        EXPECT_EQ(server_label(state), c.server);
        EXPECT_EQ(transport_label(state), c.transport);
    }
}

TEST(ServerLabel, FallbackFollowsTheLanguage) {
    // A default AppState is expected to give the Spanish fallbacks, so no language needs setting
    // here.
    AppState state;
    EXPECT_EQ(server_label(state), translate(Language::Spanish, TextKey::NoServer));
    EXPECT_EQ(transport_label(state), translate(Language::Spanish, TextKey::NoTransport));
}

TEST(LinkBadge, StarColourAndTextPerState) {
    for (ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
        const ThemeColors& c = colors(mode);
        struct Case {
            LinkState link;
            TextKey text;
            ui::Color star;
        };
        // The star is faint while disconnected or disconnecting, warning while connecting or
        // reconnecting, and success once connected. It keeps size 12, while the label follows the
        // UI font size set to 15 below.
        const Case cases[] = {
            {LinkState::Disconnected, TextKey::Disconnected, c.faint},
            {LinkState::Connecting, TextKey::Connecting, c.warning},
            {LinkState::Reconnecting, TextKey::Reconnecting, c.warning},
            {LinkState::Connected, TextKey::Connected, c.success},
            {LinkState::Disconnecting, TextKey::Disconnecting, c.faint},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(static_cast<int>(k.link));
            AppState state = english_state();
            state.theme_mode = mode;
            state.ui.ui_font_size = 15;
            state.link_state = k.link;
            El badge = view_link_badge(state);
            const Node& row = badge.node();
            ASSERT_EQ(row.kind(), NodeKind::Row);
            EXPECT_EQ(row.as<ui::RowProps>().spacing, 5);
            EXPECT_EQ(row.as<ui::RowProps>().align_y, ui::Alignment::Center);
            ASSERT_EQ(row.children.size(), 2u);
            const ui::TextProps& star = text_at(row, 0);
            const ui::TextProps& label = text_at(row, 1);
            EXPECT_EQ(star.content, "*");
            EXPECT_EQ(star.size, 12);
            EXPECT_EQ(star.color, k.star);
            EXPECT_EQ(label.content, en(k.text));
            EXPECT_EQ(label.size, 15);
            EXPECT_EQ(label.color, c.text);
        }
    }
}

TEST(TopBar, FrameAndItemOrder) {
    for (UiDensity density : {UiDensity::Compact, UiDensity::Normal}) {
        AppState state = state_with_networks({network("Nimbrel", {server("irc.nimbrel.net", 6697)})});
        state.ui.density = density;
        state.selected_network = "Nimbrel";
        El bar = view_top_bar(state);
        const auto& frame = bar.node().as<ui::ContainerProps>();
        // Normal density makes the top bar 48 high and compact 40; the padding and style do not
        // change with density.
        EXPECT_EQ(frame.height, ui::Length(density == UiDensity::Normal ? 48 : 40));
        EXPECT_TRUE(frame.grows);
        EXPECT_EQ(frame.width, ui::Fill);
        EXPECT_EQ(frame.padding, ui::Padding(5, 7));
        EXPECT_EQ(frame.style, container_style(ThemeMode::Dark, PanelKind::Bar));

        const Node& row = bar_row(bar);
        EXPECT_EQ(row.as<ui::RowProps>().spacing, 7);
        EXPECT_EQ(row.as<ui::RowProps>().align_y, ui::Alignment::Center);
        EXPECT_TRUE(row.as<ui::RowProps>().wraps);
        ASSERT_EQ(row.children.size(), 4u);
        const ui::TextProps& title = text_at(row, 0);
        EXPECT_EQ(title.content, "# VelorinIRC");
        EXPECT_EQ(title.font, ui::Font::Monospace);
        EXPECT_EQ(title.size, 17);
        EXPECT_EQ(title.color, DARK_COLORS.text);
        EXPECT_EQ(row.children[1].kind(), NodeKind::PickList);
        // The server label takes what the controls leave, in whole words: the
        // transport stays with its host.
        const ui::TextProps& server = text_at(row, 2);
        // Only the space after the port can break; the spaces inside the transport are no-break
        // spaces.
        EXPECT_EQ(server.content, "irc.nimbrel.net:6697 /\u00a0TLS\u00a0TCP");
        EXPECT_EQ(server.wrapping, ui::Wrapping::FirstLine);
        EXPECT_TRUE(server.width.is_fill());
        EXPECT_EQ(server.size, 12);
        EXPECT_EQ(server.color, DARK_COLORS.muted);

        const Node& controls = top_controls(bar);
        EXPECT_EQ(controls.as<ui::RowProps>().spacing, 7);
        EXPECT_EQ(controls.as<ui::RowProps>().align_y, ui::Alignment::Center);
        ASSERT_EQ(controls.children.size(), 8u);
        // Node equality checks that the first control is the same tree view_link_badge builds on
        // its own.
        EXPECT_EQ(controls.children[0], view_link_badge(state).node());
        const ui::TextProps& transport = text_at(controls, 1);
        EXPECT_EQ(transport.content, "TLS TCP");
        EXPECT_EQ(transport.size, 13);
        EXPECT_EQ(transport.color, DARK_COLORS.muted);
        EXPECT_EQ(controls.children[2].kind(), NodeKind::TextInput);
        // Children 3 to 7 are the connect button and the four right-hand buttons that the later
        // tests press.
        for (std::size_t i = 3; i < 8; ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(controls.children[i].kind(), NodeKind::Button);
            // A label steps down two pixels at most before it would be cut.
            const ui::TextProps& label = text_at(controls.children[i], 0);
            EXPECT_EQ(label.min_size, label.size - 2);
            EXPECT_EQ(label.wrapping, ui::Wrapping::None);
        }
    }
}

TEST(TopBar, ServerLabelFallbackIsOneWord) {
    AppState state = english_state();
    El bar = view_top_bar(state);
    const ui::TextProps& server = text_at(bar_row(bar), 2);
    // The fallback's spaces are all no-break, so plain restores the translated text while the
    // content holds no ordinary space to break at.
    EXPECT_EQ(plain(server.content), en(TextKey::NoServer));
    EXPECT_EQ(server.content.find(' '), std::string::npos);
}

TEST(TopBar, NetworkPickList) {
    AppState state = state_with_networks({network("Nimbrel"), network("Other"), network("Nimbrel")});
    state.theme_mode = ThemeMode::Light;
    state.selected_network = "Nimbrel";
    El bar = view_top_bar(state);
    const Node& list = bar_row(bar).children[1];
    const auto& p = list.as<ui::PickListProps>();
    EXPECT_EQ(p.labels, (std::vector<std::string>{"Nimbrel", "Other", "Nimbrel"}));
    // selected is an index into labels; with "Nimbrel" at 0 and 2, the test expects 0.
    EXPECT_EQ(p.selected, 0u);
    EXPECT_EQ(p.placeholder, en(TextKey::Network));
    EXPECT_EQ(p.width, ui::Length(160));
    EXPECT_EQ(p.size, 16);
    EXPECT_EQ(p.style, pick_list_style(ThemeMode::Light));
    // Each option sends NetworkSelected with its own label, in label order and with duplicates
    // kept.
    EXPECT_EQ(options(bar, list), (std::vector<UiMessage>{UiMessage::NetworkSelected{"Nimbrel"},
                                                          UiMessage::NetworkSelected{"Other"},
                                                          UiMessage::NetworkSelected{"Nimbrel"}}));

    // Without a configuration: no options, nothing selected, the placeholder shows.
    AppState bare = english_state();
    // The selected name is set, but with no configuration there is nothing for it to match.
    bare.selected_network = "Nimbrel";
    El empty = view_top_bar(bare);
    const auto& none = bar_row(empty).children[1].as<ui::PickListProps>();
    EXPECT_TRUE(none.labels.empty());
    EXPECT_FALSE(none.selected.has_value());
    // A name that matches nothing selects nothing.
    state.selected_network = "Gone";
    El gone = view_top_bar(state);
    EXPECT_FALSE(bar_row(gone).children[1].as<ui::PickListProps>().selected.has_value());
}

TEST(TopBar, ConnectButtonFollowsSessionNetworkAndNickname) {
    struct Case {
        const char* name;
        bool session;
        std::optional<std::string> selected;
        std::string nickname;
        TextKey label;
        ButtonKind kind;
        bool white;
        std::optional<UiMessage> message;
    };
    const Case cases[] = {
        {"ready", false, "Nimbrel", "alice", TextKey::Connect, ButtonKind::Primary, true, UiMessage::Connect{}},
        {"padded nickname", false, "Nimbrel", "  alice ", TextKey::Connect, ButtonKind::Primary, true,
         UiMessage::Connect{}},
        {"spaces only", false, "Nimbrel", " \t\u3000", TextKey::Connect, ButtonKind::Secondary, false, std::nullopt},
        {"no network", false, std::nullopt, "alice", TextKey::Connect, ButtonKind::Secondary, false, std::nullopt},
        {"session", true, "Nimbrel", "alice", TextKey::Disconnect, ButtonKind::Danger, false,
         UiMessage::Disconnect{}},
        {"session without network", true, std::nullopt, "", TextKey::Disconnect, ButtonKind::Danger, false,
         UiMessage::Disconnect{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = state_with_networks({network("Nimbrel", {server("irc.nimbrel.net", 6697)})});
        state.ui.ui_font_size = 14;
        state.selected_network = c.selected;
        state.nickname_input = c.nickname;
        std::optional<FakeWorker> worker;
        // A worker is attached only in the session cases; the others build the bar with no
        // session.
        if (c.session) worker.emplace(attach_fake_worker(state));
        El bar = view_top_bar(state);
        const Node& button = top_controls(bar).children[3];
        ASSERT_EQ(button.kind(), NodeKind::Button);
        EXPECT_EQ(button.as<ui::ButtonProps>().style, button_style(ThemeMode::Dark, c.kind));
        EXPECT_EQ(press(bar, button), c.message);
        EXPECT_EQ(button.as<ui::ButtonProps>().enabled, c.message.has_value());
        const ui::TextProps& label = text_at(button, 0);
        EXPECT_EQ(label.content, en(c.label));
        EXPECT_EQ(label.size, 14);
        // The label is white on the primary button; otherwise it takes the text colour when the
        // button sends a message and the faint colour when it is disabled.
        const ui::Color expected = c.white ? ui::kWhite : c.message ? DARK_COLORS.text : DARK_COLORS.faint;
        EXPECT_EQ(label.color, expected);
    }
}

TEST(TopBar, DisconnectShowsInEveryLinkStateOfASession) {
    for (LinkState link : {LinkState::Disconnected, LinkState::Connecting, LinkState::Reconnecting,
                           LinkState::Connected, LinkState::Disconnecting}) {
        AppState state = english_state();
        FakeWorker worker = attach_fake_worker(state);
        state.link_state = link;
        El bar = view_top_bar(state);
        EXPECT_EQ(buttons_sending(bar, UiMessage{UiMessage::Disconnect{}}).size(), 1u);
        // button_with gives nullptr when no button carries the label, so no Connect button exists
        // beside Disconnect in any link state.
        EXPECT_EQ(button_with(bar.node(), en(TextKey::Connect)), nullptr);
    }
}

TEST(TopBar, NicknameIsAnInputOnlyWithoutSession) {
    AppState state = english_state();
    state.nickname_input = " bob ";
    El idle = view_top_bar(state);
    const Node* field = find_input(idle.node(), en(TextKey::Nick));
    ASSERT_NE(field, nullptr);
    const auto& p = field->as<ui::TextInputProps>();
    EXPECT_EQ(p.value, " bob ");
    EXPECT_EQ(p.width, ui::Length(126));
    EXPECT_EQ(p.size, 16);
    EXPECT_EQ(p.style, text_input_style(ThemeMode::Dark));
    // input and submit give the message the field sends for an edit and for a submit: the new
    // text, or Connect.
    EXPECT_EQ(input(idle, *field, "bobby"), UiMessage(UiMessage::NicknameChanged{"bobby"}));
    EXPECT_EQ(submit(idle, *field), UiMessage(UiMessage::Connect{}));

    FakeWorker worker = attach_fake_worker(state);
    state.ui.ui_font_size = 13;
    // With a session the nickname becomes plain text at the UI font size, showing the typed value
    // until the snapshot holds the server's nick, which then takes its place.
    El typed = view_top_bar(state);
    EXPECT_EQ(find_input(typed.node(), en(TextKey::Nick)), nullptr);
    const ui::TextProps& shown = text_at(top_controls(typed), 2);
    EXPECT_EQ(shown.content, " bob ");  // as typed, untrimmed
    EXPECT_EQ(shown.size, 13);
    EXPECT_EQ(shown.color, DARK_COLORS.text);

    state.snapshot.nick = "bob_";
    El known = view_top_bar(state);
    EXPECT_EQ(text_at(top_controls(known), 2).content, "bob_");
}

TEST(TopBar, RightHandButtons) {
    for (ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
        AppState state = english_state();
        state.theme_mode = mode;
        El bar = view_top_bar(state);
        struct Case {
            std::string label;
            ButtonKind kind;
            UiMessage message;
        };
        // The right-hand buttons follow the connect button at controls 4 to 7, in this order. The
        // theme button is labelled with the theme it switches to.
        const Case cases[] = {
            {en(TextKey::Servers), ButtonKind::Secondary, UiMessage::OpenServerEditor{}},
            {en(TextKey::Settings), ButtonKind::Ghost, UiMessage::OpenSettings{}},
            {en(TextKey::About), ButtonKind::Ghost, UiMessage::OpenAbout{}},
            {en(mode == ThemeMode::Dark ? TextKey::SwitchToLight : TextKey::SwitchToDark), ButtonKind::Ghost,
             UiMessage::ToggleTheme{}},
        };
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].label);
            const Node& button = top_controls(bar).children[4 + i];
            ASSERT_EQ(button.kind(), NodeKind::Button);
            const ui::TextProps& label = text_at(button, 0);
            EXPECT_EQ(label.content, cases[i].label);
            EXPECT_EQ(label.size, 16);
            EXPECT_EQ(label.color, colors(mode).text);
            EXPECT_EQ(button.as<ui::ButtonProps>().style, button_style(mode, cases[i].kind));
            EXPECT_EQ(press(bar, button), cases[i].message);
        }
    }
}

TEST(JoinBar, InputTitleAndButtons) {
    for (UiDensity density : {UiDensity::Compact, UiDensity::Normal}) {
        AppState state = english_state();
        state.ui.density = density;
        state.ui.ui_font_size = 14;
        state.join_input = "#rust";
        state.active_buffer = BufferKey::channel("#velorin");
        El bar = view_join_bar(state);
        const auto& frame = bar.node().as<ui::ContainerProps>();
        // Normal density makes the join bar 46 high and compact 38.
        EXPECT_EQ(frame.height, ui::Length(density == UiDensity::Normal ? 46 : 38));
        EXPECT_EQ(frame.padding, ui::Padding(5, 7));
        EXPECT_EQ(frame.style, container_style(ThemeMode::Dark, PanelKind::Bar));
        const Node& row = bar_row(bar);
        EXPECT_EQ(row.as<ui::RowProps>().spacing, 6);
        EXPECT_EQ(row.as<ui::RowProps>().align_y, ui::Alignment::Center);
        ASSERT_EQ(row.children.size(), 4u);

        const Node& field = row.children[0];
        ASSERT_EQ(field.kind(), NodeKind::TextInput);
        const auto& p = field.as<ui::TextInputProps>();
        EXPECT_EQ(p.placeholder, en(TextKey::ChannelPlaceholder));
        EXPECT_EQ(p.value, "#rust");
        EXPECT_EQ(p.width, ui::Length(142));
        EXPECT_EQ(p.style, text_input_style(ThemeMode::Dark));
        EXPECT_EQ(input(bar, field, "#go"), UiMessage(UiMessage::JoinInputChanged{"#go"}));
        EXPECT_EQ(submit(bar, field), UiMessage(UiMessage::JoinFromInput{}));

        const ui::TextProps& title = text_at(row, 1);
        // The title is the active buffer's name passed through isolated, in monospace, filling the
        // room between the input and the buttons.
        EXPECT_EQ(title.content, isolated("#velorin"));
        EXPECT_EQ(title.font, ui::Font::Monospace);
        EXPECT_EQ(title.size, 15);
        EXPECT_EQ(title.color, DARK_COLORS.text);
        EXPECT_EQ(title.width, ui::Fill);
    }
}

TEST(JoinBar, ButtonsKeepTheSecondaryLookWhenDisabled) {
    AppState state = english_state();
    state.ui.ui_font_size = 11;
    El idle = view_join_bar(state);
    for (TextKey key : {TextKey::Join, TextKey::ListChannels}) {
        const Node* button = button_with(idle.node(), en(key));
        ASSERT_NE(button, nullptr);
        // Without a session both buttons are disabled and pressing them gives no message. They
        // keep the secondary style, and only the label turns faint.
        EXPECT_FALSE(press(idle, *button).has_value());
        EXPECT_FALSE(button->as<ui::ButtonProps>().enabled);
        EXPECT_EQ(button->as<ui::ButtonProps>().style, button_style(ThemeMode::Dark, ButtonKind::Secondary));
        EXPECT_EQ(text_at(*button, 0).color, DARK_COLORS.faint);
        EXPECT_EQ(text_at(*button, 0).size, 11);
    }

    // Once a session is attached, the same buttons send JoinFromInput and ListChannels, and their
    // labels take the text colour.
    FakeWorker worker = attach_fake_worker(state);
    El live = view_join_bar(state);
    const Node* join = button_with(live.node(), en(TextKey::Join));
    const Node* list = button_with(live.node(), en(TextKey::ListChannels));
    ASSERT_TRUE(join && list);
    EXPECT_EQ(press(live, *join), UiMessage(UiMessage::JoinFromInput{}));
    EXPECT_EQ(press(live, *list), UiMessage(UiMessage::ListChannels{}));
    EXPECT_EQ(text_at(*join, 0).color, DARK_COLORS.text);
    EXPECT_EQ(join->as<ui::ButtonProps>().style, button_style(ThemeMode::Dark, ButtonKind::Secondary));
}

TEST(StatusBar, ItemsAndCounts) {
    struct Case {
        const char* name;
        std::vector<std::pair<BufferKey, Activity>> activity;
        std::string pending;
    };
    // The first field of each activity is summed over all buffers into the pending count. When the
    // second field sums above zero, it is shown as "@mentions / total", so {3,1} and {2,1} give
    // "@2 / 5". Two saturated counters give 2 × 4294967295 = 8589934590 without wrapping.
    const Case cases[] = {
        {"nothing unread", {}, "0"},
        {"three in one buffer", {{BufferKey::channel("#a"), {3, 0}}, {BufferKey::channel("#b"), {0, 0}}}, "3"},
        {"two mentions among five", {{BufferKey::channel("#a"), {3, 1}}, {BufferKey::private_chat("bob"), {2, 1}}},
         "@2 / 5"},
        {"saturated counters do not wrap",
         {{BufferKey::channel("#a"), {UINT32_MAX, 0}}, {BufferKey::channel("#b"), {UINT32_MAX, 0}}},
         "8589934590"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (UiDensity density : {UiDensity::Compact, UiDensity::Normal}) {
            AppState state = state_with_networks({network("Nimbrel", {server("irc.nimbrel.net", 6697)})});
            state.ui.density = density;
            state.selected_network = "Nimbrel";
            state.active_buffer = BufferKey::private_chat("bob");
            state.tech_log = {"a", "b", "c", "d"};
            for (const auto& [key, activity] : c.activity) state.buffers.count_lines(key, activity);

            El bar = view_status_bar(state);
            const auto& frame = bar.node().as<ui::ContainerProps>();
            EXPECT_EQ(frame.height, ui::Length(28));
            EXPECT_EQ(frame.padding, ui::Padding(4, 7));
            EXPECT_EQ(frame.style, container_style(ThemeMode::Dark, PanelKind::Bar));
            const Node& row = bar_row(bar);
            EXPECT_EQ(row.as<ui::RowProps>().spacing, 14);
            EXPECT_EQ(row.as<ui::RowProps>().align_y, ui::Alignment::Center);
            ASSERT_EQ(row.children.size(), 6u);
            EXPECT_EQ(row.children[0], view_link_badge(state).node());
            EXPECT_EQ(row.children[3].kind(), NodeKind::Space);
            // The texts sit at row indices 1, 2, 4 and 5; index 3 is the filler space that pushes
            // the counts to the right. The buffer label names the kind of buffer, then the
            // isolated name.
            const std::string expected[] = {
                "irc.nimbrel.net:6697 / TLS TCP",
                en(TextKey::Buffer) + ": " + en(TextKey::Private) + ": " + isolated("bob"),
                en(TextKey::Pending) + ": " + c.pending,
                en(TextKey::TechnicalLog) + ": 4",
            };
            const std::size_t at[] = {1, 2, 4, 5};
            for (std::size_t i = 0; i < 4; ++i) {
                const ui::TextProps& t = text_at(row, at[i]);
                EXPECT_EQ(plain(t.content), expected[i]);
                EXPECT_EQ(t.size, 12);
                EXPECT_EQ(t.color, DARK_COLORS.muted);
            }
            // The buffer label gives way to the counts, whole or not at all.
            EXPECT_EQ(text_at(row, 2).wrapping, ui::Wrapping::FirstLine);
            // The buffer label's spaces are all no-break, so with first-line wrapping it shows
            // whole or not at all.
            EXPECT_EQ(text_at(row, 2).content.find(' '), std::string::npos);
        }
    }
}

TEST(StatusBar, TheNewestFailureStandsNextToTheBadgeInTheInterfaceLanguage) {
    const std::tuple<Language, std::string, std::string> languages[] = {
        {Language::English, "Connection failed: " + isolated("transport error: io error: Connection refused"),
         "velorinirc.toml was not saved: " + isolated("io error: Permission denied")},
        {Language::Chinese, "连接失败：" + isolated("transport error: io error: Connection refused"),
         "未能保存 velorinirc.toml：" + isolated("io error: Permission denied")},
    };
    for (const auto& [language, failed, unsaved] : languages) {
        SCOPED_TRACE(std::string(language_name(language)));
        AppState state = state_with_networks({network("Nimbrel", {server("irc.nimbrel.net", 6697)})});
        state.ui.language = language;
        state.selected_network = "Nimbrel";
        state.link_state = LinkState::Reconnecting;
        state.theme_mode = ThemeMode::Light;
        // The connection failure is last in the list, and it is the one the bar shows first, in
        // warning colour and prefixed in the interface language.
        state.notices = {Notice{Notice::Kind::ConfigNotSaved, "io error: Permission denied", "0", {}},
                         Notice{Notice::Kind::ConnectionFailed, "transport error: io error: Connection refused",
                                "0", 2}};

        El bar = view_status_bar(state);
        const Node& row = bar_row(bar);
        // A notice adds a seventh child at index 1, so the server label moves to 2 and the buffer
        // label to 3.
        ASSERT_EQ(row.children.size(), 7u);
        EXPECT_EQ(row.children[0], view_link_badge(state).node());
        const ui::TextProps& notice = text_at(row, 1);
        EXPECT_EQ(notice.content, failed);
        EXPECT_EQ(notice.color, LIGHT_COLORS.warning);
        EXPECT_EQ(notice.size, 12);
        // It gives way to the counts, as the buffer label does, but keeps more of the room.
        EXPECT_EQ(notice.wrapping, ui::Wrapping::FirstLine);
        EXPECT_EQ(plain(text_at(row, 2).content), "irc.nimbrel.net:6697 / TLS TCP");
        // The notice's width value must exceed that of the buffer label, now at index 3.
        EXPECT_GT(notice.width.value, text_at(row, 3).width.value);

        // Once registered, the save failure that still holds is the one shown.
        state.notices.pop_back();
        El after = view_status_bar(state);
        EXPECT_EQ(text_at(bar_row(after), 1).content, unsaved);
        // A TOML error's lines of context stay in the chat area: the bar holds one line.
        state.notices = {Notice{Notice::Kind::ConfigNotLoaded,
                                "toml read error: TOML parse error at line 4, column 20\n  |\n4 | name = \"x\n", "0", {}}};
        const std::string loaded = text_at(bar_row(view_status_bar(state)), 1).content;
        // The line is cut after the isolate of its first line closes.
        EXPECT_TRUE(loaded.ends_with("toml read error: TOML parse error at line 4, column 20\u2069")) << loaded;
        state.notices.clear();
        // With no notice left, the row returns to its six children.
        EXPECT_EQ(bar_row(view_status_bar(state)).children.size(), 6u);
    }
}

TEST(StatusBar, ShowsTheLinesWaitingToBeSentWhileAnyWait) {
    struct Case {
        const char* name;
        bool session;
        std::size_t unsent;
        bool shown;
    };
    // The unsent count shows only while a session is attached and at least one line waits.
    const Case cases[] = {
        {"lines wait", true, 7, true},
        {"nothing waits", true, 0, false},
        // The last snapshot of an ended session may still count some: they went with it.
        {"no session", false, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
            AppState state;
            state.ui.language = Language::English;
            state.theme_mode = mode;
            if (c.session) attach_session(state);
            state.snapshot.unsent_lines = c.unsent;
            El bar = view_status_bar(state);
            const Node& row = bar_row(bar);
            // When shown, the unsent text takes index 4 after the filler, and the pending count
            // moves to 5. Either way, pending is second to last.
            ASSERT_EQ(row.children.size(), c.shown ? 7u : 6u);
            // After the filler, before the unread count.
            EXPECT_EQ(plain(text_at(row, row.children.size() - 2).content).rfind(en(TextKey::Pending), 0), 0u);
            if (!c.shown) continue;
            const ui::TextProps& waiting = text_at(row, 4);
            EXPECT_EQ(waiting.content, en(TextKey::Unsent) + ": 7");
            EXPECT_EQ(waiting.size, 12);
            EXPECT_EQ(waiting.color, colors(mode).warning);
        }
    }
}

}  // namespace
}  // namespace velorin::gui
