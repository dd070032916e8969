/*
 * Tests for the message composer and the technical log panel. Each test fills an AppState, builds
 * the view, finds nodes in the element tree by placeholder, label or kind, and then either checks
 * their props or simulates typing, submitting and pressing to see which UiMessage comes out. The
 * log panel tests also lay the tree out with a fake measurer to check that the open height fits
 * the lines shown.
 */
#include "bin/gui/views/composer.hpp"

#include "bin/gui/views/styles.hpp"
#include "bin/gui/views/theme.hpp"
#include "ui/fake_measurer.hpp"
#include "util/channel.hpp"
#include "views/frame_fixtures.hpp"
#include "views/tree_query.hpp"
#include "support/isolated.hpp"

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

// Every case runs in both theme modes. The placeholder depends only on the active buffer, while
// Send is enabled only when there is both a buffer and an attached session.
TEST(Composer, PlaceholderAndSendFollowTheBufferAndTheSession) {
    struct Case {
        std::string_view name;
        std::optional<BufferKey> buffer;
        bool session;
        std::string placeholder;
        bool can_send;
    };
    // Without a buffer the hint placeholder shows whether or not a session exists. A private chat
    // adds the Private word and a colon before the isolated nick.
    const Case cases[] = {
        {"nothing", std::nullopt, false, en(TextKey::SelectBufferHint), false},
        {"session without buffer", std::nullopt, true, en(TextKey::SelectBufferHint), false},
        {"buffer without session", BufferKey::channel("#rust"), false, en(TextKey::MessageTo) + " " + isolated("#rust"),
         false},
        {"ready", BufferKey::channel("#rust"), true, en(TextKey::MessageTo) + " " + isolated("#rust"), true},
        {"private", BufferKey::private_chat("alice"), true,
         en(TextKey::MessageTo) + " " + en(TextKey::Private) + ": " + isolated("alice"), true},
        // An override in the name stops at its end, before anything of ours.
        {"hostile private", BufferKey::private_chat("\u202Eecila"), true,
         en(TextKey::MessageTo) + " " + en(TextKey::Private) + ": \u2068\u202Eecila\u202C\u2069", true},
    };
    for (ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name));
            AppState state;
            state.ui.language = Language::English;
            state.ui.ui_font_size = 14;
            state.theme_mode = mode;
            state.active_buffer = c.buffer;
            state.input = "draft";
            // A nonzero focus request is set so the test can check that the view passes it to the
            // field unchanged.
            state.composer_focus = 3;
            if (c.session) attach_session(state);
            El composer = view_composer(state);
            const Node& root = composer.node();

            // The input always edits and submits; only Send depends on the state.
            const Node* field = find_input(root, c.placeholder);
            // ASSERT rather than EXPECT, because the checks below dereference the field.
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->as<ui::TextInputProps>().value, "draft");
            EXPECT_EQ(field->as<ui::TextInputProps>().style, text_input_style(mode));
            // The backend gives it the keyboard when the request grows.
            EXPECT_EQ(field->as<ui::TextInputProps>().focus_request, 3u);
            // The emitted message carries the whole new text, not just the added character.
            EXPECT_EQ(input(composer, *field, "draft!"), UiMessage(UiMessage::InputChanged{"draft!"}));
            EXPECT_EQ(submit(composer, *field), UiMessage(UiMessage::SubmitInput{}));

            const Node* send = button_with(root, en(TextKey::Send));
            ASSERT_NE(send, nullptr);
            // A disabled Send emits nothing when pressed, so the expected value is nullopt rather
            // than a message.
            EXPECT_EQ(press(composer, *send), c.can_send ? std::optional<UiMessage>(UiMessage::SubmitInput{}) : std::nullopt);
            const auto& props = send->as<ui::ButtonProps>();
            // Enabled and disabled Send differ in both button kind and label color: Primary with a
            // white label, or Secondary with the theme's faint color.
            EXPECT_EQ(props.style, button_style(mode, c.can_send ? ButtonKind::Primary : ButtonKind::Secondary));
            EXPECT_EQ(props.padding, ui::kButtonPadding);
            const ui::TextProps* label = text_props(root, en(TextKey::Send));
            EXPECT_EQ(label->color, c.can_send ? ui::kWhite : colors(mode).faint);
            EXPECT_EQ(label->size, 14);

            ASSERT_EQ(root.kind(), NodeKind::Container);
            EXPECT_EQ(root.as<ui::ContainerProps>().padding, ui::Padding(5, 7));
            EXPECT_EQ(root.as<ui::ContainerProps>().style, container_style(mode, PanelKind::Bar));
            // The tree is root container, then a column, then the row holding the input and the
            // buttons.
            const Node& row = root.children.at(0).children.at(0);
            EXPECT_EQ(row.as<ui::RowProps>().spacing, 6);
            EXPECT_EQ(row.as<ui::RowProps>().align_y, ui::Alignment::Center);
        }
    }
}

TEST(Composer, SaysWhyAChannelTheUserIsNotInTakesNoText) {
    AppState state = english_state();
    attach_session(state);
    // Unjoined with no rejoin shows NotJoined and swaps the placeholder for the not-joined hint.
    // Unjoined with rejoin set shows Reconnecting and keeps the usual placeholder.
    for (const auto& [rejoin, tag, placeholder] :
         {std::tuple(false, TextKey::NotJoined, en(TextKey::NotJoinedHint)),
          std::tuple(true, TextKey::Reconnecting, en(TextKey::MessageTo) + " " + isolated("#out"))}) {
        SCOPED_TRACE(en(tag));
        client::ChannelState channel("#out");
        channel.joined = false;
        channel.rejoin = rejoin;
        // The snapshot is reset on each pass so that #out is the only channel and the previous
        // pass leaves nothing behind.
        state.snapshot = {};
        state.snapshot.channels.push_back(channel);
        state.active_buffer = BufferKey::channel("#out");
        El composer = view_composer(state);
        const Node& row = composer.node().children.at(0).children.at(0);
        // Three children means input, warning word and Send, in that order.
        ASSERT_EQ(row.children.size(), 3u);
        // The input keeps its place (and so its focus) when the word shows.
        EXPECT_EQ(row.children[0].kind(), NodeKind::TextInput);
        ASSERT_EQ(row.children[1].kind(), NodeKind::Text);
        EXPECT_EQ(row.children[1].as<ui::TextProps>().content, en(tag));
        EXPECT_EQ(row.children[1].as<ui::TextProps>().color, colors(state.theme_mode).warning);
        EXPECT_NE(find_input(composer.node(), placeholder), nullptr);
        // Commands (/join) still go: Send stays.
        EXPECT_EQ(press(composer, *button_with(composer.node(), en(TextKey::Send))),
                  std::optional<UiMessage>(UiMessage::SubmitInput{}));
    }
    // A joined channel has no such word.
    state.snapshot = {};
    // A freshly built ChannelState gives a row of only two children, the input and Send.
    state.snapshot.channels.push_back(client::ChannelState("#out"));
    EXPECT_EQ(view_composer(state).node().children.at(0).children.at(0).children.size(), 2u);
}

// The notice is a second child of the column below the row. Its text is localized and fills in the
// line count where there is one.
TEST(Composer, HoldsItsBoundAndTellsWhyByTheInputUntilTheNextEdit) {
    struct Case {
        const char* name;
        std::optional<ComposerNotice> notice;
        Language language;
        std::string shown;
    };
    const Case cases[] = {
        {"nothing to tell", std::nullopt, Language::English, ""},
        {"full", ComposerNotice{ComposerNotice::Kind::Full}, Language::English,
         "The message box holds at most 8192 characters; the rest was cut."},
        {"too many lines", ComposerNotice{ComposerNotice::Kind::TooManyLines, 340}, Language::English,
         "340 lines are too many to send at once (at most 20); nothing was sent."},
        {"in Japanese", ComposerNotice{ComposerNotice::Kind::TooManyLines, 21}, Language::Japanese,
         "21 行は一度に送信するには多すぎます（最大 20 行）。何も送信されていません。"},
    };
    for (ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            AppState state;
            state.ui.language = c.language;
            state.theme_mode = mode;
            state.active_buffer = BufferKey::channel("#a");
            state.composer_notice = c.notice;
            El composer = view_composer(state);

            // The input and its row stay first whether a notice shows or not, so
            // the field (and its focus) stays as it is when one appears.
            const Node& column = composer.node().children.at(0);
            ASSERT_EQ(column.kind(), NodeKind::Column);
            const Node& row = column.children.at(0);
            ASSERT_EQ(row.kind(), NodeKind::Row);
            ASSERT_EQ(row.children.at(0).kind(), NodeKind::TextInput);
            // The bound on the field holds whether or not a notice is showing.
            EXPECT_EQ(row.children[0].as<ui::TextInputProps>().max_length, composer_max_length);

            // The column gains exactly one child when a notice is set, and none otherwise.
            ASSERT_EQ(column.children.size(), c.notice ? 2u : 1u);
            if (!c.notice) continue;
            const ui::TextProps& notice = column.children[1].as<ui::TextProps>();
            EXPECT_EQ(notice.content, c.shown);
            EXPECT_EQ(notice.color, colors(mode).warning);
            // Notices use size 12, smaller than the composer's other text.
            EXPECT_EQ(notice.size, 12);
        }
    }
}

// The language is left at its default here, and the placeholder is expected in Spanish.
TEST(Composer, SpanishPlaceholderOfAPrivateChat) {
    AppState state;
    state.active_buffer = BufferKey::private_chat("alice");
    EXPECT_NE(find_input(view_composer(state).node(), "Mensaje a privado: " + isolated("alice")), nullptr);
}

// The log lines the open panel shows, in order.
std::vector<std::string> shown_log_lines(const El& panel) {
    // Index 0 of the scrollable column is skipped, so its first child is not counted as a log
    // line.
    const Node& column = all_of(panel.node(), NodeKind::Scrollable).front()->children.at(0);
    std::vector<std::string> out;
    for (std::size_t i = 1; i < column.children.size(); ++i) out.push_back(column.children[i].as<ui::TextProps>().content);
    return out;
}

std::vector<std::string> numbered(std::size_t from, std::size_t to) {
    std::vector<std::string> out;
    for (std::size_t i = from; i < to; ++i) out.push_back("line " + std::to_string(i));
    return out;
}

TEST(LogPanel, ShowsTheNewestLinesByDetailWhileOpen) {
    struct Case {
        std::size_t lines;
        LogDetail detail;
        bool open;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {0, LogDetail::Verbose, true, {}},
        {2, LogDetail::Verbose, true, numbered(0, 2)},
        {120, LogDetail::Minimal, true, numbered(117, 120)},
        {120, LogDetail::Normal, true, numbered(115, 120)},
        {120, LogDetail::Verbose, true, numbered(112, 120)},
        {120, LogDetail::Verbose, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + (c.open ? " open" : " closed"));
        AppState state;
        state.ui.language = Language::English;
        state.tech_log = numbered(0, c.lines);
        state.ui.log_detail = c.detail;
        state.log_panel_open = c.open;
        El panel = view_log_panel(state);
        const Node& root = panel.node();

        EXPECT_EQ(shown_log_lines(panel), c.shown);
        // The toggle's arrow points up when open and down when closed. Either way it sends the
        // same ToggleLogPanel message.
        const Node* toggle = button_with(root, c.open ? "Technical log ^" : "Technical log v");
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(press(panel, *toggle), UiMessage(UiMessage::ToggleLogPanel{}));
        EXPECT_EQ(toggle->as<ui::ButtonProps>().padding, ui::Padding(2, 4));
        EXPECT_EQ(toggle->as<ui::ButtonProps>().width, ui::Fill);
        EXPECT_EQ(toggle->as<ui::ButtonProps>().style, button_style(state.theme_mode, ButtonKind::Ghost));
        // The count is the total number of log lines, e.g. "120" even when only 3 are shown, and
        // it appears whether the panel is open or closed.
        const ui::TextProps* count = text_props(root, std::to_string(c.lines));
        ASSERT_NE(count, nullptr);
        // The theme mode is left at its default, and the expected colors are the dark palette's.
        EXPECT_EQ(count->color, DARK_COLORS.faint);

        ASSERT_EQ(root.kind(), NodeKind::Container);
        const auto& frame = root.as<ui::ContainerProps>();
        // Closed, the panel is a fixed 28 high. Open, its height comes from the detail setting
        // alone.
        EXPECT_EQ(frame.height, ui::Length(c.open ? log_panel_open_height(c.detail) : 28));
        EXPECT_EQ(frame.width, ui::Fill);
        EXPECT_EQ(frame.padding, ui::Padding(3, 7));
        EXPECT_EQ(frame.style, container_style(state.theme_mode, PanelKind::Bar));
        for (const std::string& l : c.shown) {
            const ui::TextProps* t = text_props(root, l);
            EXPECT_EQ(t->font, ui::Font::Monospace);
            EXPECT_EQ(t->size, 11);
            EXPECT_EQ(t->color, DARK_COLORS.muted);
        }
    }
}

TEST(LogPanel, OpenHeightHoldsTheLinesTheSettingShowsAndKeepsToTheNewest) {
    ui::testing::FakeMeasurer measurer;
    for (LogDetail detail : {LogDetail::Minimal, LogDetail::Normal, LogDetail::Verbose}) {
        SCOPED_TRACE(static_cast<int>(detail));
        AppState state;
        state.tech_log = numbered(0, 120);
        state.ui.log_detail = detail;
        state.log_panel_open = true;
        El panel = view_log_panel(state);
        // Laid out in a 600 by 400 space, so that any shortfall in the open height shows up as a
        // scrollbar.
        const ui::LayoutNode laid = ui::layout(panel.node(), {600, 400}, measurer);
        ASSERT_EQ(panel.node().children.front().kind(), NodeKind::Scrollable);
        const ui::LayoutNode& scroll = laid.children.front();
        // Every shown line in view, with no more than a line's room to spare.
        EXPECT_FALSE(scroll.scrollbar);
        // Less than one line of size-11 text to spare, so the height holds no room for an extra
        // line.
        EXPECT_LT(scroll.bounds.height - scroll.content.height, ui::line_height(11));
        // Anchoring at the end keeps the newest lines in view when the content grows.
        EXPECT_EQ(panel.node().children.front().as<ui::ScrollableProps>().anchor, ui::ScrollAnchor::End);
    }
}

// Hiding the log overrides the open flag: the panel becomes a zero-height Space and the log lines
// are not used.
TEST(LogPanel, HiddenLogTakesNoHeightEvenWhenOpen) {
    AppState state;
    state.ui.show_log = false;
    state.log_panel_open = true;
    state.tech_log = {"a", "b"};
    El panel = view_log_panel(state);
    ASSERT_EQ(panel.node().kind(), NodeKind::Space);
    EXPECT_EQ(panel.node().as<ui::SpaceProps>().height, ui::Length(0));
}

}  // namespace
}  // namespace velorin::gui
