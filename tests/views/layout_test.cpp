/*
 * Tests the window tree built by view and the server editor dialog: how dialogs stack over the
 * main layout, and the gaps and panel order that follow the density. They also cover the editor's
 * controls, the messages those controls send, how a refused form is shown, and that panels and
 * cards fit windows of given sizes. Each test builds an AppState with the frame fixtures and calls
 * a view function. It then either compares nodes with views built on their own, or lays the tree
 * out with FakeMeasurer and checks the rectangles. The refusal test first drives the state through
 * update, as the running program would.
 */
#include "bin/gui/views/layout.hpp"

#include "bin/gui/update.hpp"

#include "bin/gui/views/about.hpp"
#include "bin/gui/views/bars.hpp"
#include "bin/gui/views/chat.hpp"
#include "bin/gui/views/composer.hpp"
#include "bin/gui/views/right_panel.hpp"
#include "bin/gui/views/settings_dialog.hpp"
#include "bin/gui/views/sidebar.hpp"
#include "bin/gui/views/styles.hpp"
#include "bin/gui/views/theme.hpp"
#include "ui/fake_measurer.hpp"
#include "views/fit_check.hpp"
#include "views/frame_fixtures.hpp"
#include "views/tree_query.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace velorin::gui {
namespace {

using namespace testing;
using El = ui::Element<UiMessage>;

// ---- overlays ---------------------------------------------------------------

TEST(View, OverlayPrecedenceSettingsThenEditorThenAbout) {
    // Each case sets the three overlay flags and names the expected dialog by number, as the
    // field's comment lists.
    struct Case {
        bool settings, editor, about;
        int shown;  // 0 none, 1 settings, 2 editor, 3 about
    };
    // All eight flag combinations. Settings beats the editor and the editor beats about, so
    // {false, true, true} expects 2, the editor.
    const Case cases[] = {
        {false, false, false, 0}, {true, false, false, 1}, {false, true, false, 2}, {false, false, true, 3},
        {true, true, false, 1},   {true, false, true, 1},  {false, true, true, 2},  {true, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.settings << c.editor << c.about);
        AppState state = english_state();
        state.settings_open = c.settings;
        state.server_editor_open = c.editor;
        state.about_open = c.about;
        El window = view(state);
        const Node& root = window.node();
        // The expected dialog, built on its own from the same state; it is compared only when
        // c.shown is not 0.
        const El dialog = c.shown == 1 ? view_settings(state) : c.shown == 2 ? view_server_editor(state) : view_about(state);
        // Clearing all three flags gives the main layout alone, whose first layer must equal the
        // first layer of the tree with the dialog.
        state.settings_open = state.server_editor_open = state.about_open = false;
        El main = view(state);
        ASSERT_EQ(root.kind(), NodeKind::Stack);
        EXPECT_EQ(root.as<ui::StackProps>().width, ui::Fill);
        EXPECT_EQ(root.as<ui::StackProps>().height, ui::Fill);
        // The full-window stack holds one layer without a dialog and two with one.
        ASSERT_EQ(root.children.size(), c.shown == 0 ? 1u : 2u);
        // The main layout is the first layer with a dialog or without, drawn
        // alike, so that a dialog changes only the layer above it.
        EXPECT_EQ(root.children[0], main.node().children.at(0));
        if (c.shown != 0) EXPECT_EQ(root.children[1], dialog.node());
    }
}

TEST(View, DialogMessagesReachTheWindowTree) {
    // The stacked tree keeps the dialog's handlers along with the main layout's.
    AppState state = english_state();
    state.about_open = true;
    El window = view(state);
    // Counts taken over the whole stacked tree: two buttons that close the about dialog and one
    // that opens settings.
    EXPECT_EQ(buttons_sending(window, UiMessage{UiMessage::CloseAbout{}}).size(), 2u);
    EXPECT_EQ(buttons_sending(window, UiMessage{UiMessage::OpenSettings{}}).size(), 1u);
}

// ---- main layout --------------------------------------------------------------

TEST(View, MainLayoutGapsAndPanels) {
    for (UiDensity density : {UiDensity::Compact, UiDensity::Normal}) {
        // Gap g is 8 for Normal and 5 for Compact; it is the outer padding and every spacing
        // checked below.
        const float g = density == UiDensity::Normal ? 8 : 5;
        AppState state = state_with_networks({network("Nimbrel", {server("irc.nimbrel.net", 6697)})});
        state.ui.density = density;
        // Light mode, so the outer style shows it follows theme_mode.
        state.theme_mode = ThemeMode::Light;
        El window = view(state);
        // No dialog flag is set, so the stack has the main layout as its only layer.
        ASSERT_EQ(window.node().children.size(), 1u);
        const Node& outer = window.node().children[0];
        const auto& op = outer.as<ui::ContainerProps>();
        EXPECT_EQ(op.width, ui::Fill);
        EXPECT_EQ(op.height, ui::Fill);
        EXPECT_EQ(op.padding, ui::Padding(g));
        EXPECT_EQ(op.style, container_style(ThemeMode::Light, PanelKind::Plain));

        // Main column: top bar, middle row, status bar; the middle row is not compared whole but
        // opened below.
        const Node& main = outer.children.at(0);
        EXPECT_EQ(main.as<ui::ColumnProps>().spacing, g);
        ASSERT_EQ(main.children.size(), 3u);
        EXPECT_EQ(main.children[0], view_top_bar(state).node());
        EXPECT_EQ(main.children[2], view_status_bar(state).node());

        // Middle row: sidebar, centre column, right panel.
        const Node& middle = main.children[1];
        EXPECT_EQ(middle.as<ui::RowProps>().spacing, g);
        EXPECT_EQ(middle.as<ui::RowProps>().height, ui::Fill);
        ASSERT_EQ(middle.children.size(), 3u);
        EXPECT_EQ(middle.children[0], view_sidebar(state).node());
        EXPECT_EQ(middle.children[2], view_right_panel(state).node());

        const Node& centre = middle.children[1];
        EXPECT_EQ(centre.as<ui::ColumnProps>().spacing, g);
        // The centre column takes FillPortion(5) of the row's width and the full height.
        EXPECT_EQ(centre.as<ui::ColumnProps>().width, ui::FillPortion(5));
        EXPECT_EQ(centre.as<ui::ColumnProps>().height, ui::Fill);
        // Centre, top to bottom: join bar, chat area, composer, log panel, each equal to its view
        // built alone.
        ASSERT_EQ(centre.children.size(), 4u);
        EXPECT_EQ(centre.children[0], view_join_bar(state).node());
        EXPECT_EQ(centre.children[1], view_chat_area(state).node());
        EXPECT_EQ(centre.children[2], view_composer(state).node());
        EXPECT_EQ(centre.children[3], view_log_panel(state).node());
    }
}

TEST(View, DialogsDoNotFollowTheDensity) {
    AppState compact = english_state();
    AppState normal = english_state();
    normal.ui.density = UiDensity::Normal;
    // The first state keeps the fixture's density and the second sets Normal; the dialogs must
    // come out the same.
    EXPECT_EQ(view_server_editor(compact), view_server_editor(normal));
    EXPECT_EQ(view_about(compact), view_about(normal));
}

// ---- server editor ----------------------------------------------------------------

TEST(ServerEditor, SectionTabsNeverSend) {
    // Both themes, because the tab and frame styles are compared against the style for the mode.
    for (ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
        AppState state = english_state();
        state.theme_mode = mode;
        state.server_form.name = "Other";
        El editor = view_server_editor(state);
        const TextKey tabs[] = {TextKey::General, TextKey::Identity, TextKey::Connection, TextKey::Channels,
                                TextKey::Advanced};
        // The tab strip is the Column that encloses the General label.
        const Node* strip = enclosing_text(editor.node(), NodeKind::Column, en(TextKey::General));
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->as<ui::ColumnProps>().spacing, 5);
        ASSERT_EQ(strip->children.size(), 5u);
        for (std::size_t i = 0; i < 5; ++i) {
            SCOPED_TRACE(en(tabs[i]));
            const Node& tab = strip->children[i];
            ASSERT_EQ(tab.kind(), NodeKind::Button);
            const auto& p = tab.as<ui::ButtonProps>();
            EXPECT_FALSE(p.enabled);
            // Disabled tabs carry no message: pressing one yields nothing.
            EXPECT_FALSE(press(editor, tab).has_value());
            EXPECT_EQ(p.width, ui::Fill);
            EXPECT_EQ(p.padding, ui::Padding(5, 7));
            // Only the first tab, General, takes the Selected style; the rest are Ghost.
            EXPECT_EQ(p.style, button_style(mode, i == 0 ? ButtonKind::Selected : ButtonKind::Ghost));
            const auto& label = tab.children.at(0).as<ui::TextProps>();
            EXPECT_EQ(label.content, en(tabs[i]));
            EXPECT_EQ(label.size, 12);
            EXPECT_FALSE(label.color.has_value());
            // Drawn disabled: the label takes the faint text colour.
            EXPECT_EQ(button_look(tab).text_color, colors(mode).faint);
        }
        // The frame is the Container enclosing the strip, matched by address.
        const Node* frame = enclosing(editor.node(), NodeKind::Container,
                                      [&](const Node& n) { return &n == strip; });
        ASSERT_NE(frame, nullptr);
        const auto& fp = frame->as<ui::ContainerProps>();
        // The frame is 128 wide, fills the height and pads by 9 in a Surface panel.
        EXPECT_EQ(fp.width, ui::Length(128));
        EXPECT_EQ(fp.height, ui::Fill);
        EXPECT_EQ(fp.padding, ui::Padding(9));
        EXPECT_EQ(fp.style, container_style(mode, PanelKind::Surface));
    }
}

TEST(ServerEditor, FieldsShowTheFormAndSendEachEdit) {
    AppState state = english_state();
    // Fields in order are name, host, port, nickname, username, real name, autojoin text and
    // transport, as the expected values below show; the port is left empty.
    state.server_form = ServerForm{"Nimbrel", "irc.nimbrel.net", "", "alice", "al", "Alice A", "#a, #b",
                                   config::TransportKind::SecureWebSocket};
    El editor = view_server_editor(state);
    struct Case {
        TextKey label;
        std::string placeholder;
        std::string value;
        UiMessage typed;
    };
    // Each case gives a field's label, its fixed placeholder, its current value and the message
    // sent when "x y" is typed. The space in "x y" shows the typed text reaches the message
    // unchanged.
    const Case cases[] = {
        {TextKey::Network, "Nimbrel", "Nimbrel", UiMessage::FormNameChanged{"x y"}},
        {TextKey::Nick, "VelorinUser", "alice", UiMessage::FormNicknameChanged{"x y"}},
        {TextKey::ServerField, "irc.example.net", "irc.nimbrel.net", UiMessage::FormHostChanged{"x y"}},
        {TextKey::Port, "6697", "", UiMessage::FormPortChanged{"x y"}},
        {TextKey::User, "username", "al", UiMessage::FormUsernameChanged{"x y"}},
        {TextKey::RealName, "VelorinIRC", "Alice A", UiMessage::FormRealnameChanged{"x y"}},
        {TextKey::AutojoinChannels, "#canal, #otro", "#a, #b", UiMessage::FormAutoJoinChanged{"x y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(en(c.label));
        // A field is the Column around its label: the label at size 11, then a TextInput.
        const Node* field = enclosing_text(editor.node(), NodeKind::Column, en(c.label));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->as<ui::ColumnProps>().spacing, 4);
        ASSERT_EQ(field->children.size(), 2u);
        const auto& label = field->children[0].as<ui::TextProps>();
        EXPECT_EQ(label.size, 11);
        EXPECT_FALSE(label.color.has_value());
        const Node& box = field->children[1];
        ASSERT_EQ(box.kind(), NodeKind::TextInput);
        const auto& p = box.as<ui::TextInputProps>();
        EXPECT_EQ(p.placeholder, c.placeholder);
        EXPECT_EQ(p.value, c.value);
        EXPECT_EQ(p.size, 16);
        // Only the port box has a fixed width, 110; every other box fills.
        EXPECT_EQ(p.width, c.label == TextKey::Port ? ui::Length(110) : ui::Fill);
        EXPECT_EQ(p.style, text_input_style(ThemeMode::Dark));
        EXPECT_EQ(input(editor, box, "x y"), c.typed);
        // Enter in any field sends nothing.
        EXPECT_FALSE(submit(editor, box).has_value());
    }

    // The transport pick list is found by its WSS option and shows the form's SecureWebSocket
    // choice.
    const Node* transport = find_pick_list_with(editor.node(), "WSS");
    ASSERT_NE(transport, nullptr);
    const auto& tp = transport->as<ui::PickListProps>();
    EXPECT_EQ(tp.labels, (std::vector<std::string>{"TLS TCP", "WSS"}));
    EXPECT_EQ(selected_label(*transport), "WSS");
    EXPECT_TRUE(tp.placeholder.empty());
    EXPECT_EQ(tp.width, ui::Shrink);
    EXPECT_EQ(tp.size, 16);
    EXPECT_EQ(tp.style, pick_list_style(ThemeMode::Dark));
    // options gives the message for each label in order: TlsTcp for TLS TCP, SecureWebSocket for
    // WSS.
    EXPECT_EQ(options(editor, *transport),
              (std::vector<UiMessage>{UiMessage::FormTransportSelected{config::TransportKind::TlsTcp},
                                      UiMessage::FormTransportSelected{config::TransportKind::SecureWebSocket}}));
    const Node* transport_field = enclosing_text(editor.node(), NodeKind::Column, en(TextKey::SecureTransport));
    ASSERT_NE(transport_field, nullptr);
    EXPECT_EQ(transport_field->as<ui::ColumnProps>().width, ui::Fill);
    EXPECT_EQ(transport_field->as<ui::ColumnProps>().spacing, 4);
}

TEST(ServerEditor, PlaceholdersStayWhileLabelsFollowTheLanguage) {
    for (Language language : all_languages) {
        SCOPED_TRACE(language_name(language));
        AppState state;
        state.ui.language = language;
        // An empty form, so only the fixed placeholders and the translated labels are under test.
        state.server_form = ServerForm{};
        El editor = view_server_editor(state);
        std::vector<std::string> placeholders;
        for (const Node* n : all_of(editor.node(), NodeKind::TextInput))
            placeholders.push_back(n->as<ui::TextInputProps>().placeholder);
        // Placeholders come in tree order and are the same in every language.
        EXPECT_EQ(placeholders, (std::vector<std::string>{"Nimbrel", "VelorinUser", "irc.example.net", "6697",
                                                          "username", "VelorinIRC", "#canal, #otro"}));
        for (TextKey key : {TextKey::ConfigureServer, TextKey::ProfileDescription, TextKey::Network, TextKey::Port,
                            TextKey::SecureTransport, TextKey::Save}) {
            // The failure message names the key by its number.
            EXPECT_TRUE(contains_text(editor.node(), translate(language, key))) << static_cast<int>(key);
        }
    }
}

TEST(ServerEditor, ButtonRow) {
    AppState state = english_state();
    El editor = view_server_editor(state);
    // The button row is the Row that encloses the Save label; it holds six children with spacing
    // 7.
    const Node* row = enclosing_text(editor.node(), NodeKind::Row, en(TextKey::Save));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->as<ui::RowProps>().spacing, 7);
    ASSERT_EQ(row->children.size(), 6u);
    // A filling Space at index 2 pushes Cancel, Apply and Save to the far end, away from New and
    // Validate.
    EXPECT_EQ(row->children[2].kind(), NodeKind::Space);
    EXPECT_EQ(row->children[2].as<ui::SpaceProps>().width, ui::Fill);
    struct Case {
        std::size_t at;
        TextKey label;
        ButtonKind kind;
        UiMessage message;
    };
    const Case cases[] = {
        {0, TextKey::New, ButtonKind::Secondary, UiMessage::NewNetwork{}},
        {1, TextKey::ValidateConfig, ButtonKind::Ghost, UiMessage::ValidateForm{}},
        {3, TextKey::Cancel, ButtonKind::Ghost, UiMessage::CloseServerEditor{}},
        {4, TextKey::Apply, ButtonKind::Secondary, UiMessage::ApplyForm{}},
        {5, TextKey::Save, ButtonKind::Primary, UiMessage::SaveForm{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(en(c.label));
        const Node& button = row->children[c.at];
        ASSERT_EQ(button.kind(), NodeKind::Button);
        EXPECT_EQ(button.as<ui::ButtonProps>().style, button_style(ThemeMode::Dark, c.kind));
        EXPECT_EQ(press(editor, button), c.message);
        const auto& label = button.children.at(0).as<ui::TextProps>();
        EXPECT_EQ(label.content, en(c.label));
        EXPECT_EQ(label.size, 16);
        // Only the Primary button's label is white; the others use the dark theme's text colour.
        EXPECT_EQ(label.color, c.kind == ButtonKind::Primary ? ui::kWhite : DARK_COLORS.text);
    }
}

TEST(ServerEditor, ShowsWhyTheFormWasRefusedBesideItUntilTheFormChanges) {
    ui::testing::FakeMeasurer measurer;
    struct Case {
        const char* name;
        Language language;
        UiMessage edit;
        UiMessage press;
        std::string shown;
    };
    // Each case makes the form invalid with one edit, presses one of Save, Validate or Apply, and
    // expects that reason in the given language.
    const Case cases[] = {
        {"port 0 on Save, Spanish", Language::Spanish, UiMessage::FormPortChanged{"0"}, UiMessage::SaveForm{},
         "puerto inválido: usa un número entre 1 y 65535"},
        {"empty host on Validate", Language::English, UiMessage::FormHostChanged{"  "}, UiMessage::ValidateForm{},
         "server is required"},
        {"nickname with a space on Apply", Language::Spanish, UiMessage::FormNicknameChanged{"ana maria"},
         UiMessage::ApplyForm{}, "nick no puede contener espacios"},
        {"line break in the real name", Language::English, UiMessage::FormRealnameChanged{"Ana\nQUIT"},
         UiMessage::SaveForm{}, "real name cannot contain CR, LF or NUL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = state_with_networks({network("Libera", {server("irc.libera.chat", 6697)})});
        state.ui.language = c.language;
        (void)update(state, UiMessage::NetworkSelected{"Libera"});
        (void)update(state, UiMessage::OpenServerEditor{});
        (void)update(state, c.edit);
        (void)update(state, c.press);
        // A refused form keeps the editor open.
        ASSERT_TRUE(state.server_editor_open);

        El editor = view_server_editor(state);
        // The reason is drawn in the theme's danger colour; on failure the editor's texts are
        // printed.
        const ui::TextProps* shown = text_props(editor.node(), c.shown);
        ASSERT_NE(shown, nullptr) << ::testing::PrintToString(texts(editor.node()));
        EXPECT_EQ(shown->color, DARK_COLORS.danger);
        // At both window sizes the reason lies inside the card and nothing in the tree overflows.
        for (ui::Size window : {ui::Size{980, 620}, ui::Size{1280, 820}}) {
            ui::LayoutNode laid = ui::layout(editor.node(), window, measurer);
            const auto at = text_rects(editor.node(), laid, c.shown);
            ASSERT_EQ(at.size(), 1u);
            EXPECT_TRUE(inside(at[0], dialog_card(laid).bounds));
            EXPECT_EQ(fit_report(fit_problems(editor.node(), laid, window.width, measurer)), "");
        }

        // Any change of the form takes it away: an edit, New, or the network loaded again.
        const UiMessage changes[] = {UiMessage::FormAutoJoinChanged{"#a"}, UiMessage::NewNetwork{},
                                     UiMessage::OpenServerEditor{}, UiMessage::NetworkSelected{"Libera"},
                                     UiMessage::FormTransportSelected{config::TransportKind::SecureWebSocket}};
        // Each round rebuilds the refusal from scratch: reload the network, redo the edit and the
        // press, and confirm the reason is shown. It then applies one change and expects the
        // reason gone.
        for (const UiMessage& change : changes) {
            (void)update(state, UiMessage::NetworkSelected{"Libera"});
            (void)update(state, c.edit);
            (void)update(state, c.press);
            ASSERT_TRUE(contains_text(view_server_editor(state).node(), c.shown));
            (void)update(state, change);
            EXPECT_FALSE(contains_text(view_server_editor(state).node(), c.shown));
        }
    }
}

TEST(ServerEditor, CardKeepsItsSizeAndStaysCentred) {
    ui::testing::FakeMeasurer measurer;
    // A 300-character value for every text field of the form.
    const std::string very_long(300, 'w');
    for (ui::Size window : {ui::Size{980, 620}, ui::Size{1280, 820}, ui::Size{2000, 1400}}) {
        for (bool long_form : {false, true}) {
            SCOPED_TRACE(::testing::Message() << window.width << "x" << window.height << " long " << long_form);
            AppState state = english_state();
            if (long_form) state.server_form = ServerForm{very_long, very_long, very_long, very_long, very_long,
                                                          very_long, very_long, config::TransportKind::TlsTcp};
            El editor = view_server_editor(state);
            ui::LayoutNode laid = ui::layout(editor.node(), window, measurer);
            // The dialog's root takes the whole window.
            EXPECT_EQ(laid.bounds, (ui::Rect{0, 0, window.width, window.height}));
            const ui::Rect card = dialog_card(laid).bounds;
            // The card stays 660 by 440 however long the form; at 1280 by 820 it sits at x 310, y
            // 190.
            EXPECT_EQ(card.width, 660);
            EXPECT_EQ(card.height, 440);
            EXPECT_FLOAT_EQ(card.x, (window.width - 660) / 2);
            EXPECT_FLOAT_EQ(card.y, (window.height - 440) / 2);
            // Every input and button sits inside the card.
            auto controls = rects_where(editor.node(), laid, [](const Node& n) {
                return n.kind() == NodeKind::TextInput || n.kind() == NodeKind::Button ||
                       n.kind() == NodeKind::PickList;
            });
            // Seven text inputs, five section tabs, five row buttons and one pick list: 18
            // controls.
            EXPECT_EQ(controls.size(), 7u + 5u + 5u + 1u);
            for (const ui::Rect& r : controls) EXPECT_TRUE(inside(r, card)) << r.x << "," << r.y;
        }
    }
}

TEST(ServerEditor, CardGrowsToHoldItsLabelsInEveryLanguageUpToTheWindow) {
    ui::testing::FakeMeasurer measurer;
    // Set once any language and window make the card wider than 660.
    bool grew = false;
    for (Language language : all_languages) {
        for (ui::Size window : {ui::Size{980, 620}, ui::Size{1280, 820}}) {
            SCOPED_TRACE(::testing::Message() << language_name(language) << " " << window.width);
            AppState state;
            state.ui.language = language;
            El editor = view_server_editor(state);
            ui::LayoutNode laid = ui::layout(editor.node(), window, measurer);
            const ui::LayoutNode& card = dialog_card(laid);
            EXPECT_GE(card.bounds.width, 660);
            EXPECT_GE(card.bounds.height, 440);
            EXPECT_TRUE(inside(card.bounds, laid.bounds));
            EXPECT_EQ(fit_report(fit_problems(editor.node(), laid, window.width, measurer)), "");
            // English labels fit the card's own size exactly.
            if (language == Language::English) {
                EXPECT_EQ(card.bounds.width, 660);
                EXPECT_EQ(card.bounds.height, 440);
            }
            grew = grew || card.bounds.width > 660;
        }
    }
    // Some language's labels need more than the card's own width.
    EXPECT_TRUE(grew);

    // It grows no wider than the window less the scrollbar's gutter on each
    // side (and never below its own width).
    AppState russian;
    russian.ui.language = Language::Russian;
    El editor = view_server_editor(russian);
    // Russian labels want more width. In a 700-wide window the card is 680, which is 700 less 10
    // per side; in 600 it stays at its own 660.
    EXPECT_EQ(dialog_card(ui::layout(editor.node(), {700, 620}, measurer)).bounds.width, 680);
    EXPECT_EQ(dialog_card(ui::layout(editor.node(), {600, 620}, measurer)).bounds.width, 660);
}

// ---- the window at its minimum size ------------------------------------------------

AppState crowded_state(Language language, UiDensity density) {
    // A channel name of 121 characters and a 60-character nickname, used as member, sender,
    // private chat and own nick.
    const std::string long_name = "#" + std::string(120, 'c');
    const std::string long_nick = std::string(60, 'n');
    // Built from pieces word<n> plus a space, n being the length so far ("word0 ", "word6 ",
    // "word12 ", ...), then cut to exactly 400 characters.
    std::string message;
    while (message.size() < 400) message += "word" + std::to_string(message.size()) + " ";
    message.resize(400);

    // An 80-character network name whose server host is 120 h's plus .example.net, and a second
    // network with no servers.
    AppState state = state_with_networks(
        {network(std::string(80, 'N'), {server(std::string(120, 'h') + ".example.net", 6697)}), network("Nimbrel")});
    state.ui.language = language;
    state.ui.density = density;
    state.selected_network = std::string(80, 'N');
    state.nickname_input = long_nick;
    // Channel list open, with a 50-character filter.
    state.channel_list_open = true;
    state.channel_filter = std::string(50, 'f');
    state.join_input = long_name;
    state.input = message;

    client::ChannelState channel = testing::channel(long_name, {long_nick, "alice", "bob"});
    channel.topic = std::string(300, 't') + " " + message;
    // The two lines carry their times in two forms, a number string and an ISO 8601 timestamp.
    channel.push_channel_message(long_nick, message, false, false, client::LineKind::Other, "1700000000");
    channel.push_channel_message("alice", std::string(400, 'x'), false, false, client::LineKind::Other,
                                 "2024-05-01T09:08:07.123Z");
    state.snapshot = snapshot_of({std::move(channel)}, {testing::conversation(long_nick, 2)}, long_nick);
    // A list entry with the long name, a 200-character topic and count 12.
    state.snapshot.channel_list.push_back(client::ChannelListEntry{long_name, std::string(200, 'z'), 12});
    state.buffers.open_private(long_nick);
    state.active_buffer = BufferKey::channel(long_name);
    // Two log lines, one of them 300 characters, with the log panel open below.
    state.tech_log = {message, std::string(300, 'l')};
    state.log_panel_open = true;
    return state;
}

// The panels of the main layout, by their place in the tree.
struct Panels {
    // Each pointer leads into the tree passed to panels_of, so it is valid only while that tree
    // lives.
    const Node* top;
    const Node* sidebar;
    const Node* join;
    const Node* chat;
    const Node* composer;
    const Node* log;
    const Node* right;
    const Node* status;
};

// `window`: the whole tree, whose first layer is the main layout.
Panels panels_of(const Node& window) {
    // The first layer is the outer container and its only child is the main column, as in
    // MainLayoutGapsAndPanels.
    const Node& main = window.children.at(0).children.at(0);
    const Node& middle = main.children.at(1);
    const Node& centre = middle.children.at(1);
    // The order matches the fields: top, sidebar, join, chat, composer, log, right, status.
    return {&main.children.at(0),   &middle.children.at(0), &centre.children.at(0), &centre.children.at(1),
            &centre.children.at(2), &centre.children.at(3), &middle.children.at(2), &main.children.at(2)};
}

TEST(View, PanelsStayInsideTheWindowAtItsMinimumSizeWithLongTexts) {
    ui::testing::FakeMeasurer measurer;
    const ui::Rect window{0, 0, 980, 620};
    // Four languages, both densities, with and without a session, all at the 980 by 620 minimum.
    for (Language language : {Language::English, Language::Spanish, Language::German, Language::Russian}) {
        for (UiDensity density : {UiDensity::Compact, UiDensity::Normal}) {
            for (bool session : {false, true}) {
                SCOPED_TRACE(::testing::Message() << language_name(language) << " density "
                                                  << static_cast<int>(density) << " session " << session);
                AppState state = crowded_state(language, density);
                std::optional<FakeWorker> worker;
                // attach_fake_worker returns the worker, kept in the optional for the rest of the
                // round.
                if (session) worker.emplace(attach_fake_worker(state));
                El tree = view(state);
                const Node& root = tree.node();
                ui::LayoutNode laid = ui::layout(root, {window.width, window.height}, measurer);
                EXPECT_EQ(laid.bounds, window);
                Panels p = panels_of(root);
                for (const Node* panel : {p.top, p.sidebar, p.join, p.chat, p.composer, p.log, p.right, p.status}) {
                    // rect_of finds where the panel node was laid; every panel must be present and
                    // within the window.
                    auto r = rect_of(root, laid, panel);
                    ASSERT_TRUE(r.has_value());
                    EXPECT_TRUE(inside(*r, window)) << r->x << "," << r->y << " " << r->width << "x" << r->height;
                }
                // The join and status bars cut their long texts and keep every control inside.
                for (const Node* bar : {p.join, p.status}) {
                    // The bar's own rectangle, found by address, exactly once.
                    auto in_bar = rects_where(root, laid, [&](const Node& n) { return &n == bar; });
                    ASSERT_EQ(in_bar.size(), 1u);
                    for (const Node* control : find_all_if(*bar, [](const Node& n) {
                             return n.kind() == NodeKind::Button || n.kind() == NodeKind::TextInput ||
                                    n.kind() == NodeKind::Text;
                         })) {
                        auto r = rect_of(root, laid, control);
                        ASSERT_TRUE(r.has_value());
                        // On failure the first 30 characters of the control's label are printed.
                        EXPECT_TRUE(inside(*r, in_bar.front())) << ui::label_of(*control).substr(0, 30);
                    }
                }
                // worker_running is cleared before the optional's worker is destroyed at the end
                // of the round.
                if (session) state.worker_running = false;
            }
        }
    }
}

TEST(TopBar, LongTextsGiveWayToTheControls) {
    ui::testing::FakeMeasurer measurer;
    // Collects the rectangles, laid at width by 820, of the buttons, inputs and pick lists inside
    // the top bar. find_if on the top bar by address keeps controls of other panels out.
    auto control_rects = [&](const AppState& state, float width) {
        El tree = view(state);
        ui::LayoutNode laid = ui::layout(tree.node(), {width, 820}, measurer);
        const Node* top = panels_of(tree.node()).top;
        auto rects = rects_where(tree.node(), laid, [&](const Node& n) {
            return (n.kind() == NodeKind::Button || n.kind() == NodeKind::TextInput ||
                    n.kind() == NodeKind::PickList) &&
                   find_if(*top, [&](const Node& m) { return &m == &n; }) != nullptr;
        });
        return rects;
    };
    for (bool session : {false, true}) {
        SCOPED_TRACE(session);
        // A plain state with short names is set against the crowded one, which has a 60-character
        // nickname in both the input and the snapshot.
        AppState plain = state_with_networks({network("Nimbrel", {server("irc.nimbrel.net", 6697)})});
        plain.selected_network = "Nimbrel";
        plain.nickname_input = "velorin";
        AppState long_texts = crowded_state(Language::English, UiDensity::Compact);
        long_texts.nickname_input = std::string(60, 'n');
        long_texts.snapshot.nick = std::string(60, 'n');
        std::optional<FakeWorker> w1, w2;
        if (session) {
            w1.emplace(attach_fake_worker(plain));
            w2.emplace(attach_fake_worker(long_texts));
        }
        plain.snapshot.nick = "velorin";
        // A 130-character host and a 60-character nickname leave every control where it was.
        EXPECT_EQ(control_rects(plain, 1280), control_rects(long_texts, 1280));
        auto rects = control_rects(long_texts, 1280);
        // The top bar has six such controls with a session and seven without.
        EXPECT_EQ(rects.size(), session ? 6u : 7u);
        // Each control ends at or before 1268: 1280 less the 5 of compact padding and 7 more.
        for (const ui::Rect& r : rects) EXPECT_LE(r.right(), 1280 - 5 - 7);
        if (session) {
            // Cleared before w1 and w2 are destroyed at the end of the round.
            plain.worker_running = false;
            long_texts.worker_running = false;
        }
    }
}

}  // namespace
}  // namespace velorin::gui
