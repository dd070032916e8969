/*
 * Builds the about dialog from an application state and checks its element tree: a full-size
 * backdrop centring a fixed-width card, whose column holds six children including a surface panel
 * of label/value rows. The product name, version and transports text stay the same in every
 * language, while the other texts come from translate. Both close buttons send CloseAbout. The row
 * texts follow the UI font size. A layout pass with a fake measurer checks that the card is
 * centred and its wrapped texts stay inside its padding.
 */
#include "bin/gui/views/about.hpp"

#include "bin/gui/views/styles.hpp"
#include "bin/gui/views/theme.hpp"
#include "ui/fake_measurer.hpp"
#include "views/frame_fixtures.hpp"
#include "views/tree_query.hpp"

#include <gtest/gtest.h>

namespace velorin::gui {
namespace {

using namespace testing;
using El = ui::Element<UiMessage>;

// Returns an owned copy of the translation of one key in one language, so it can be searched for
// in the tree and printed on failure.
std::string tr(Language language, TextKey key) { return std::string(translate(language, key)); }

TEST(About, BackdropCardAndColumn) {
    for (ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
        AppState state = english_state();
        state.theme_mode = mode;
        El about = view_about(state);
        const Node& backdrop = about.node();
        const auto& bp = backdrop.as<ui::ContainerProps>();
        EXPECT_EQ(bp.width, ui::Fill);
        EXPECT_EQ(bp.height, ui::Fill);
        EXPECT_EQ(bp.align_x, ui::Alignment::Center);
        EXPECT_EQ(bp.align_y, ui::Alignment::Center);
        // The backdrop, card and facts panel each take the container style of their panel kind for
        // the current theme, so both themes are looped over.
        EXPECT_EQ(bp.style, container_style(mode, PanelKind::Backdrop));

        const Node& card = dialog_card(backdrop);
        const auto& cp = card.as<ui::ContainerProps>();
        EXPECT_EQ(cp.width, ui::Length(460));
        EXPECT_EQ(cp.height, ui::Shrink);
        EXPECT_EQ(cp.padding, ui::Padding(18));
        EXPECT_EQ(cp.style, container_style(mode, PanelKind::Card));

        const Node& column = card.children.at(0);
        EXPECT_EQ(column.as<ui::ColumnProps>().spacing, 12);
        EXPECT_EQ(column.as<ui::ColumnProps>().width, ui::Fill);
        ASSERT_EQ(column.children.size(), 6u);

        // The fourth child of the column is the facts panel, whose own first child is the column
        // of label/value rows spaced by 8.
        const Node& facts = column.children[3];
        const auto& fp = facts.as<ui::ContainerProps>();
        EXPECT_EQ(fp.width, ui::Fill);
        EXPECT_EQ(fp.padding, ui::Padding(12));
        EXPECT_EQ(fp.style, container_style(mode, PanelKind::Surface));
        EXPECT_EQ(facts.children.at(0).as<ui::ColumnProps>().spacing, 8);
    }
}

TEST(About, FixedTextsStayWhileTheOthersFollowTheLanguage) {
    for (Language language : all_languages) {
        SCOPED_TRACE(language_name(language));
        // A default state with only the language set, so each language in all_languages is checked
        // on its own.
        AppState state;
        state.ui.language = language;
        El about = view_about(state);
        const Node& root = about.node();
        for (const char* fixed : {"VelorinIRC", "0.1.0", "TLS TCP / WSS"}) EXPECT_TRUE(contains_text(root, fixed)) << fixed;
        for (TextKey key : {TextKey::AboutTagline, TextKey::AboutAuthor, TextKey::Version, TextKey::Transports,
                            TextKey::TransportsHint}) {
            EXPECT_TRUE(contains_text(root, tr(language, key))) << static_cast<int>(key);
        }
        // Exactly two buttons carry the translated close label; the next test checks that one is
        // ghost and the other secondary.
        EXPECT_EQ(buttons_with(root, tr(language, TextKey::Close)).size(), 2u);
    }
}

TEST(About, BothCloseButtonsSendCloseAbout) {
    AppState state = english_state();
    El about = view_about(state);
    auto closes = buttons_with(about.node(), en(TextKey::Close));
    ASSERT_EQ(closes.size(), 2u);
    EXPECT_EQ(closes[0]->as<ui::ButtonProps>().style, button_style(ThemeMode::Dark, ButtonKind::Ghost));
    EXPECT_EQ(closes[1]->as<ui::ButtonProps>().style, button_style(ThemeMode::Dark, ButtonKind::Secondary));
    for (const Node* close : closes) {
        EXPECT_EQ(press(about, *close), UiMessage(UiMessage::CloseAbout{}));
        const auto& label = close->children.at(0).as<ui::TextProps>();
        EXPECT_EQ(label.size, 16);
        EXPECT_EQ(label.color, DARK_COLORS.text);
    }
    EXPECT_EQ(buttons_sending(about, UiMessage{UiMessage::CloseAbout{}}).size(), 2u);
}

TEST(About, SizesFollowTheUiFontWhereTheyShould) {
    AppState state = english_state();
    state.theme_mode = ThemeMode::Light;
    state.ui.ui_font_size = 12;
    El about = view_about(state);
    const Node& root = about.node();
    const ThemeColors& c = LIGHT_COLORS;
    struct Case {
        std::string text;
        float size;
        ui::Color colour;
        ui::Font font;
    };
    // With the UI font at 12, every row label and value takes 12, while the title stays at 24 and
    // the tagline at 13. Labels are muted, the hint is faint, and the product name and values use
    // the monospace font.
    const Case cases[] = {
        {"VelorinIRC", 24, c.text, ui::Font::Monospace},
        {en(TextKey::AboutTagline), 13, c.text, ui::Font::Default},
        {en(TextKey::AboutAuthor), 12, c.muted, ui::Font::Default},
        {en(TextKey::Version), 12, c.muted, ui::Font::Default},
        {"0.1.0", 12, c.text, ui::Font::Monospace},
        {en(TextKey::Transports), 12, c.muted, ui::Font::Default},
        {"TLS TCP / WSS", 12, c.text, ui::Font::Monospace},
        {en(TextKey::TransportsHint), 12, c.faint, ui::Font::Default},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        const ui::TextProps* t = text_props(root, k.text);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->size, k.size);
        EXPECT_EQ(t->color, k.colour);
        EXPECT_EQ(t->font, k.font);
    }
    EXPECT_EQ(text_props(root, "VelorinIRC")->width, ui::Fill);
    // The version label's width of 130 is the label column that view_about_row gives every row, as
    // the AboutRow test checks.
    EXPECT_EQ(text_props(root, en(TextKey::Version))->width, ui::Length(130));
}

TEST(AboutRow, LabelColumnAndValue) {
    El row = view_about_row(14, ThemeMode::Dark, "Build", "abc");
    ASSERT_EQ(row.node().kind(), NodeKind::Row);
    EXPECT_EQ(row.node().as<ui::RowProps>().spacing, 10);
    ASSERT_EQ(row.node().children.size(), 2u);
    const auto& label = row.node().children[0].as<ui::TextProps>();
    const auto& value = row.node().children[1].as<ui::TextProps>();
    EXPECT_EQ(label.content, "Build");
    EXPECT_EQ(label.width, ui::Length(130));
    EXPECT_EQ(label.size, 14);
    EXPECT_EQ(label.color, DARK_COLORS.muted);
    EXPECT_EQ(value.content, "abc");
    EXPECT_EQ(value.font, ui::Font::Monospace);
    EXPECT_EQ(value.size, 14);
    EXPECT_EQ(value.color, DARK_COLORS.text);
}

TEST(About, CardIsCentredAndItsTextsWrapInsideIt) {
    ui::testing::FakeMeasurer measurer;
    for (Language language : all_languages) {
        SCOPED_TRACE(language_name(language));
        AppState state;
        state.ui.language = language;
        state.ui.ui_font_size = 20;  // larger texts wrap more
        El about = view_about(state);
        const Node& root = about.node();
        ui::LayoutNode laid = ui::layout(root, {980, 620}, measurer);
        const ui::LayoutNode& card = dialog_card(laid);
        EXPECT_EQ(card.bounds.width, 460);
        // Worked example: the card's x is (980 - 460) / 2 = 260, and its y centres whatever height
        // the shrinking card takes.
        EXPECT_FLOAT_EQ(card.bounds.x, (980 - 460) / 2.0f);
        EXPECT_FLOAT_EQ(card.bounds.y, (620 - card.bounds.height) / 2.0f);
        // The inner rectangle is the card less its 18 padding on each side, so it is 424 wide;
        // wrapped texts must stay inside it.
        const ui::Rect inner{card.bounds.x + 18, card.bounds.y + 18, 460 - 36, card.bounds.height - 36};
        for (TextKey key : {TextKey::AboutTagline, TextKey::TransportsHint, TextKey::AboutAuthor}) {
            auto rects = text_rects(root, laid, tr(language, key));
            // Each text must be laid out once, as a single rectangle, before its containment is
            // checked.
            ASSERT_EQ(rects.size(), 1u);
            EXPECT_TRUE(inside(rects.front(), inner));
        }
    }
}

}  // namespace
}  // namespace velorin::gui
