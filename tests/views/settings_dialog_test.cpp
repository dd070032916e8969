/*
 * Checks the settings dialog that view_settings builds from an AppState, by querying the returned
 * node tree rather than rendering it. Each test sets a few state fields and builds the dialog. It
 * then finds nodes by their visible text and compares their props with the shared style helpers
 * (button_style, container_style, pick_list_style, colors). press and options resolve a button or
 * pick list back to the UiMessage it emits, so the tests check both the look and the wiring of
 * every control. One test lays the tree out with a fake measurer to check scrolling and fit.
 */
#include "bin/gui/views/settings_dialog.hpp"

#include "bin/gui/views/styles.hpp"
#include "bin/gui/views/theme.hpp"
#include "bin/gui/settings.hpp"
#include "ui/fake_measurer.hpp"
#include "views/frame_fixtures.hpp"
#include "views/tree_query.hpp"

#include <gtest/gtest.h>

namespace velorin::gui {
namespace {

using namespace testing;
using El = ui::Element<UiMessage>;

// Default AppState uses Spanish, so tests that do not switch to english_state look labels up
// through this helper rather than hard-coding the Spanish strings.
std::string es(TextKey key) { return std::string(translate(Language::Spanish, key)); }

// A default state must show the dark theme, the "Compacta" and "5 líneas" picks, the two font
// stepper values 13 and 12, and four of the five toggles on, with ConfirmBufferClose the only one
// off.
TEST(Settings, DefaultsShowAsDocumented) {
    AppState state;  // every setting at its default, Spanish
    El dialog = view_settings(state);
    const Node& root = dialog.node();

    EXPECT_TRUE(contains_text(root, es(TextKey::Dark)));
    EXPECT_NE(button_with(root, es(TextKey::SwitchToLight)), nullptr);
    // Each pick list is found by an option label it always offers; the selected label then shows
    // which value the state maps to.
    EXPECT_EQ(selected_label(*find_pick_list_with(root, "Compacta")), "Compacta");
    EXPECT_EQ(selected_label(*find_pick_list_with(root, "Español")), "Español");
    EXPECT_EQ(selected_label(*find_pick_list_with(root, "5 líneas")), "5 líneas");
    EXPECT_TRUE(contains_text(root, "13"));
    EXPECT_TRUE(contains_text(root, "12"));

    struct Row {
        TextKey label;
        bool on;
    };
    // Each row pairs a toggle label with its expected default, so a changed default fails with the
    // label named by SCOPED_TRACE.
    for (const Row& r : {Row{TextKey::ShowTimestamps, true}, Row{TextKey::ShowJoinsParts, true},
                         Row{TextKey::ShowNotices, true}, Row{TextKey::ConfirmBufferClose, false},
                         Row{TextKey::ShowTechnicalLog, true}}) {
        SCOPED_TRACE(es(r.label));
        const Node* row = button_with(root, es(r.label));
        ASSERT_NE(row, nullptr);
        // In Spanish the state texts are "Sí" and "No".
        EXPECT_TRUE(contains_text(*row, r.on ? "Sí" : "No"));
        // An on toggle is drawn as a Selected button and an off toggle as a Ghost button, in the
        // current theme.
        EXPECT_EQ(row->as<ui::ButtonProps>().style,
                  button_style(ThemeMode::Dark, r.on ? ButtonKind::Selected : ButtonKind::Ghost));
    }
}

// Covers all four combinations of theme and toggle value, with every toggle forced to the same
// value in each pass.
TEST(Settings, ToggleRowsLookAndMessages) {
    for (ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
        for (bool on : {true, false}) {
            AppState state = english_state();
            state.theme_mode = mode;
            // 15 is a size no default uses, so the later check on the label size proves it follows
            // ui_font_size.
            state.ui.ui_font_size = 15;
            state.ui.show_timestamps = state.ui.show_joins_parts = state.ui.show_notices = on;
            state.ui.confirm_close = state.ui.show_log = on;
            El dialog = view_settings(state);
            struct Case {
                TextKey label;
                UiMessage message;
            };
            const Case cases[] = {
                {TextKey::ShowTimestamps, UiMessage::ToggleTimestamps{}},
                {TextKey::ShowJoinsParts, UiMessage::ToggleJoinsParts{}},
                {TextKey::ShowNotices, UiMessage::ToggleNotices{}},
                {TextKey::ConfirmBufferClose, UiMessage::ToggleConfirmClose{}},
                {TextKey::ShowTechnicalLog, UiMessage::ToggleShowLog{}},
            };
            for (const Case& c : cases) {
                SCOPED_TRACE(en(c.label));
                const Node* row = button_with(dialog.node(), en(c.label));
                ASSERT_NE(row, nullptr);
                const auto& p = row->as<ui::ButtonProps>();
                EXPECT_EQ(p.width, ui::Fill);
                EXPECT_EQ(p.padding, ui::kButtonPadding);
                EXPECT_EQ(p.style, button_style(mode, on ? ButtonKind::Selected : ButtonKind::Ghost));
                // press resolves the row's button to the message it emits; each row must send its
                // own Toggle message whatever its current value.
                EXPECT_EQ(press(dialog, *row), c.message);

                // The button wraps a two-child row: a fill-width label first, then the On/Off
                // value text.
                const Node& inner = row->children.at(0);
                ASSERT_EQ(inner.kind(), NodeKind::Row);
                EXPECT_EQ(inner.as<ui::RowProps>().spacing, 8);
                ASSERT_EQ(inner.children.size(), 2u);
                const auto& label = inner.children[0].as<ui::TextProps>();
                EXPECT_EQ(label.size, 15);
                EXPECT_EQ(label.width, ui::Fill);
                EXPECT_EQ(label.color, colors(mode).text);
                const auto& value = inner.children[1].as<ui::TextProps>();
                EXPECT_EQ(value.content, en(on ? TextKey::On : TextKey::Off));
                // The value text stays at 11 while the label follows the UI font size (15 here),
                // so the two can drift apart.
                EXPECT_EQ(value.size, 11);
                // The On value uses the theme's primary colour and the Off value uses faint.
                EXPECT_EQ(value.color, on ? colors(mode).primary : colors(mode).faint);
            }
        }
    }
}

// For each theme, the dialog must name the current theme and offer a switch to the opposite one.
TEST(Settings, ThemeRowAndClose) {
    struct Case {
        ThemeMode mode;
        TextKey name;
        TextKey button;
    };
    for (const Case& c : {Case{ThemeMode::Dark, TextKey::Dark, TextKey::SwitchToLight},
                          Case{ThemeMode::Light, TextKey::Light, TextKey::SwitchToDark}}) {
        AppState state = english_state();
        state.theme_mode = c.mode;
        state.ui.ui_font_size = 14;
        El dialog = view_settings(state);
        const Node& root = dialog.node();
        const ui::TextProps* name = text_props(root, en(c.name));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->size, 14);
        // The theme name has a fixed width of 90, unlike the fill-width labels of the other rows.
        EXPECT_EQ(name->width, ui::Length(90));
        EXPECT_EQ(name->color, colors(c.mode).muted);
        // enclosing_text finds the Row that holds the theme name, which must also hold the
        // CurrentTheme label.
        const Node* theme_row = enclosing_text(root, NodeKind::Row, en(c.name));
        ASSERT_NE(theme_row, nullptr);
        EXPECT_EQ(theme_row->as<ui::RowProps>().spacing, 8);
        EXPECT_TRUE(contains_text(*theme_row, en(TextKey::CurrentTheme)));

        const Node* toggle = button_with(root, en(c.button));
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(toggle->as<ui::ButtonProps>().style, button_style(c.mode, ButtonKind::Secondary));
        EXPECT_EQ(press(dialog, *toggle), UiMessage(UiMessage::ToggleTheme{}));
        // The switch button's glyph text is size 16 rather than the UI font size (14 here).
        EXPECT_EQ(toggle->children.at(0).as<ui::TextProps>().size, 16);

        const Node* close = button_with(root, en(TextKey::Close));
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->as<ui::ButtonProps>().style, button_style(c.mode, ButtonKind::Ghost));
        EXPECT_EQ(press(dialog, *close), UiMessage(UiMessage::CloseSettings{}));
        // The dialog title is checked here as well: size 18, monospace and fill-width, independent
        // of ui_font_size.
        const ui::TextProps* title = text_props(root, en(TextKey::Settings));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->size, 18);
        EXPECT_EQ(title->font, ui::Font::Monospace);
        EXPECT_EQ(title->width, ui::Fill);
    }
}

// Whatever the interface language, the density and log-detail pickers show the same literal
// labels, and the language picker shows each language under its own name.
TEST(Settings, PickersOfferFixedLabelsInEveryLanguage) {
    for (Language language : {Language::English, Language::Japanese, Language::Russian}) {
        SCOPED_TRACE(language_name(language));
        AppState state;
        state.ui.language = language;
        state.ui.density = UiDensity::Normal;
        state.ui.log_detail = LogDetail::Verbose;
        state.theme_mode = ThemeMode::Light;
        El dialog = view_settings(state);
        const Node& root = dialog.node();

        // Lookups use the Spanish labels on purpose: the pickers must offer them even in English,
        // Japanese and Russian.
        const Node* density = find_pick_list_with(root, "Compacta");
        const Node* detail = find_pick_list_with(root, "3 líneas");
        const Node* languages = find_pick_list_with(root, "Español");
        ASSERT_TRUE(density && detail && languages);
        EXPECT_EQ(density->as<ui::PickListProps>().labels, (std::vector<std::string>{"Compacta", "Normal"}));
        EXPECT_EQ(detail->as<ui::PickListProps>().labels,
                  (std::vector<std::string>{"3 líneas", "5 líneas", "8 líneas"}));
        std::vector<std::string> names;
        // The language labels follow the order of all_languages, one per language.
        for (Language l : all_languages) names.emplace_back(language_name(l));
        EXPECT_EQ(languages->as<ui::PickListProps>().labels, names);

        EXPECT_EQ(selected_label(*density), "Normal");
        EXPECT_EQ(selected_label(*detail), "8 líneas");
        EXPECT_EQ(selected_label(*languages), std::string(language_name(language)));

        // options lists the message for each entry in display order, e.g. index 0 of the density
        // list selects Compact.
        EXPECT_EQ(options(dialog, *density), (std::vector<UiMessage>{UiMessage::DensitySelected{UiDensity::Compact},
                                                                     UiMessage::DensitySelected{UiDensity::Normal}}));
        EXPECT_EQ(options(dialog, *detail),
                  (std::vector<UiMessage>{UiMessage::LogDetailSelected{LogDetail::Minimal},
                                          UiMessage::LogDetailSelected{LogDetail::Normal},
                                          UiMessage::LogDetailSelected{LogDetail::Verbose}}));
        std::vector<UiMessage> picks = options(dialog, *languages);
        ASSERT_EQ(picks.size(), language_count);
        // Japanese is expected at index 8, the ninth entry of all_languages, so the messages must
        // keep that list's order.
        EXPECT_EQ(picks[8], UiMessage(UiMessage::LanguageSelected{Language::Japanese}));

        // All three pickers share a fixed width of 150 and the pick-list style of the light theme
        // set above.
        for (const Node* list : {density, detail, languages}) {
            EXPECT_EQ(list->as<ui::PickListProps>().width, ui::Length(150));
            EXPECT_EQ(list->as<ui::PickListProps>().style, pick_list_style(ThemeMode::Light));
        }
    }
}

// Each font stepper is a centred four-child row: label, minus button, value, plus button.
TEST(Settings, FontSteppers) {
    AppState state = english_state();
    // The chat and UI sizes differ (13 and 12), so a stepper that shows the wrong setting's value
    // fails.
    state.ui.chat_font_size = 13;
    state.ui.ui_font_size = 12;
    El dialog = view_settings(state);
    struct Case {
        TextKey label;
        std::string value;
        UiMessage decrease;
        UiMessage increase;
    };
    const Case cases[] = {
        {TextKey::ChatFont, "13", UiMessage::ChatFontDecreased{}, UiMessage::ChatFontIncreased{}},
        {TextKey::UiFont, "12", UiMessage::UiFontDecreased{}, UiMessage::UiFontIncreased{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(en(c.label));
        const Node* stepper = enclosing_text(dialog.node(), NodeKind::Row, en(c.label));
        ASSERT_NE(stepper, nullptr);
        const auto& p = stepper->as<ui::RowProps>();
        EXPECT_EQ(p.spacing, 8);
        EXPECT_EQ(p.align_y, ui::Alignment::Center);
        ASSERT_EQ(stepper->children.size(), 4u);
        // The buttons are taken by position, so reordering the row's children breaks these checks.
        const Node& minus = stepper->children[1];
        const Node& plus = stepper->children[3];
        EXPECT_EQ(minus.children.at(0).as<ui::TextProps>().content, "-");
        EXPECT_EQ(plus.children.at(0).as<ui::TextProps>().content, "+");
        EXPECT_EQ(press(dialog, minus), c.decrease);
        EXPECT_EQ(press(dialog, plus), c.increase);
        // Both sign buttons are Ghost buttons with size-16 glyphs, unaffected by the font being
        // stepped.
        for (const Node* sign : {&minus, &plus}) {
            EXPECT_EQ(sign->as<ui::ButtonProps>().style, button_style(ThemeMode::Dark, ButtonKind::Ghost));
            EXPECT_EQ(sign->children.at(0).as<ui::TextProps>().size, 16);
        }
        const auto& value = stepper->children[2].as<ui::TextProps>();
        EXPECT_EQ(value.content, c.value);
        // The value text is size 12, which matches the UI font size set above.
        EXPECT_EQ(value.size, 12);
        EXPECT_EQ(value.color, DARK_COLORS.text);
    }
}

// At the largest interface size the card is taller than the smallest window:
// it scrolls, and every control stays within the card's width.
TEST(Settings, ACardTallerThanTheWindowScrolls) {
    // Tries the smallest, default and largest UI font sizes against a small and a larger window,
    // six layouts in all.
    ui::testing::FakeMeasurer measurer;
    for (std::uint32_t size : {ui_font_sizes.min, UiSettings{}.ui_font_size, ui_font_sizes.max}) {
        for (ui::Size window : {ui::Size{980, 620}, ui::Size{1280, 820}}) {
            SCOPED_TRACE(::testing::Message() << "size " << size << " at " << window.width);
            AppState state = english_state();
            state.ui.ui_font_size = size;
            El dialog = view_settings(state);
            // The layout root is the backdrop; its first child is the scrollable that holds the
            // card.
            ui::LayoutNode laid = ui::layout(dialog.node(), window, measurer);
            const ui::LayoutNode& scroller = laid.children.at(0);
            const ui::LayoutNode& card = dialog_card(laid);
            EXPECT_TRUE(inside(scroller.bounds, laid.bounds));
            // The scrollbar must appear exactly when the card is taller than the window, so a card
            // that fits must not scroll.
            EXPECT_EQ(scroller.scrollbar, card.bounds.height > window.height);
            // Centred across, whether it scrolls or not.
            EXPECT_FLOAT_EQ(card.bounds.x, (window.width - card.bounds.width) / 2);
            // Every button and pick list in the laid-out tree must lie within the card's left and
            // right edges.
            for (const ui::Rect& r : rects_where(dialog.node(), laid, [](const Node& n) {
                     return n.kind() == NodeKind::Button || n.kind() == NodeKind::PickList;
                 })) {
                EXPECT_TRUE(r.x >= card.bounds.x && r.right() <= card.bounds.right()) << r.x;
            }
        }
    }
    // Without this, the equality check above would also pass if no size ever scrolled; the largest
    // size in the smaller window must scroll.
    AppState largest = english_state();
    largest.ui.ui_font_size = ui_font_sizes.max;
    El dialog = view_settings(largest);
    EXPECT_TRUE(ui::layout(dialog.node(), {980, 620}, measurer).children.at(0).scrollbar);
}

// Pins down the card's structure, and checks that section titles and setting labels use
// ui_font_size (17 here).
TEST(Settings, CardSectionsAndTheUiFontSize) {
    AppState state = english_state();
    state.ui.ui_font_size = 17;
    El dialog = view_settings(state);
    const Node& backdrop = dialog.node();
    EXPECT_EQ(backdrop.as<ui::ContainerProps>().style, container_style(ThemeMode::Dark, PanelKind::Backdrop));
    EXPECT_EQ(backdrop.as<ui::ContainerProps>().width, ui::Fill);
    EXPECT_EQ(backdrop.as<ui::ContainerProps>().height, ui::Fill);
    EXPECT_EQ(backdrop.as<ui::ContainerProps>().align_x, ui::Alignment::Center);
    EXPECT_EQ(backdrop.as<ui::ContainerProps>().align_y, ui::Alignment::Center);
    const Node& card = dialog_card(backdrop);
    EXPECT_EQ(card.as<ui::ContainerProps>().width, ui::Length(540));
    EXPECT_EQ(card.as<ui::ContainerProps>().padding, ui::Padding(16));
    EXPECT_EQ(card.as<ui::ContainerProps>().style, container_style(ThemeMode::Dark, PanelKind::Card));
    const Node& column = card.children.at(0);
    EXPECT_EQ(column.as<ui::ColumnProps>().spacing, 10);
    EXPECT_EQ(column.as<ui::ColumnProps>().width, ui::Fill);
    // The column has four children; the three sections start at index 1.
    ASSERT_EQ(column.children.size(), 4u);

    const TextKey titles[] = {TextKey::Appearance, TextKey::Chat, TextKey::Advanced};
    // Expected row counts per section, in the same order as titles: Appearance 5, Chat 4, Advanced
    // 2.
    const std::size_t rows[] = {5, 4, 2};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(en(titles[i]));
        const Node& section = column.children[i + 1];
        EXPECT_EQ(section.as<ui::ContainerProps>().padding, ui::Padding(10));
        EXPECT_EQ(section.as<ui::ContainerProps>().style, container_style(ThemeMode::Dark, PanelKind::Surface));
        const Node& inner = section.children.at(0);
        EXPECT_EQ(inner.as<ui::ColumnProps>().spacing, 7);
        ASSERT_EQ(inner.children.size(), 2u);
        const auto& title = inner.children[0].as<ui::TextProps>();
        EXPECT_EQ(title.content, en(titles[i]));
        EXPECT_EQ(title.font, ui::Font::Monospace);
        EXPECT_EQ(title.size, 17);
        EXPECT_EQ(title.color, DARK_COLORS.muted);
        // Rows inside a section have no spacing between them; the gap comes from the row padding.
        EXPECT_EQ(inner.children[1].as<ui::ColumnProps>().spacing, 0);
        EXPECT_EQ(inner.children[1].children.size(), rows[i]);
    }
    // These labels are all fill-width text at the UI font size, so they line up with their
    // controls on the right.
    for (TextKey label : {TextKey::CurrentTheme, TextKey::Density, TextKey::Language, TextKey::ChatFont,
                          TextKey::UiFont, TextKey::VisibleLogLines}) {
        const ui::TextProps* t = text_props(dialog.node(), en(label));
        ASSERT_NE(t, nullptr) << en(label);
        EXPECT_EQ(t->size, 17);
        EXPECT_EQ(t->width, ui::Fill);
    }
}

}  // namespace
}  // namespace velorin::gui
