/*
 * Checks that each style factory (buttons, panels, text inputs and pick lists) produces looks
 * taken from the dark and light ThemeColors records. A style is built from a mode and, for buttons
 * and panels, a kind. It is then called like the toolkit would call it, with a theme and, where
 * the widget has one, a status. The tests work out each expected look from the record fields and
 * the mixing rule, then compare whole appearance values. They also check that a style ignores the
 * theme it is handed and that two styles compare equal only when they capture the same mode and
 * kind.
 */
#include "bin/gui/views/styles.hpp"

#include "views/tree_query.hpp"

#include <gtest/gtest.h>

namespace velorin::gui {
namespace {

using testing::any_theme;
using ui::Status;

// Primary is the only kind whose resting text uses this fixed colour instead of a record field.
constexpr ui::Color white = ui::kWhite;

// The resting (Active) look of one button kind; the test derives the other statuses from it.
struct ButtonRest {
    ButtonKind kind;
    ui::Color background;
    ui::Color text;
    ui::Color border;
};

// Danger is the only kind that tints its background (danger at alpha 0.16) and keeps the full
// danger colour for its text.
std::vector<ButtonRest> rest_looks(const ThemeColors& c) {
    return {
        {ButtonKind::Primary, c.primary, white, c.primary},
        {ButtonKind::Secondary, c.card, c.text, c.border},
        {ButtonKind::Ghost, ui::kTransparent, c.text, c.border},
        {ButtonKind::Selected, c.selected, c.text, c.border},
        {ButtonKind::Danger, c.danger.with_alpha(0.16f), c.danger, c.border},
    };
}

// Pressed must equal the rest look. Hovered may change only the background, and Disabled may
// change only the text colour to faint. Comparing whole appearances catches any other field that
// drifts.
TEST(ButtonStyle, EveryKindInEveryStatusAndBothLooks) {
    for (ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
        const ThemeColors& c = colors(mode);
        for (const ButtonRest& r : rest_looks(c)) {
            SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(mode) << " kind " << static_cast<int>(r.kind));
            ui::ButtonStyle style = button_style(mode, r.kind);

            ui::ButtonAppearance rest = style(any_theme(), Status::Active);
            ASSERT_TRUE(rest.background.has_value());
            EXPECT_EQ(*rest.background, r.background);
            EXPECT_EQ(rest.text_color, r.text);
            // Every kind has a border with the values 1 and 5, and the border's colour is the one
            // from the kind's row.
            EXPECT_EQ(rest.border, (ui::Border{r.border, 1, 5}));
            // No button kind casts a shadow at rest, so the default Shadow is expected.
            EXPECT_EQ(rest.shadow, ui::Shadow{});

            EXPECT_EQ(style(any_theme(), Status::Pressed), rest);

            ui::ButtonAppearance hovered = style(any_theme(), Status::Hovered);
            ui::ButtonAppearance expected_hover = rest;
            // Primary takes the record's own hover colour. Every other kind mixes 7% toward text,
            // so Ghost's transparent background stays at alpha 0 (see the ghost check below).
            expected_hover.background =
                r.kind == ButtonKind::Primary ? c.primary_hover : mix(r.background, c.text, 0.07f);
            EXPECT_EQ(hovered, expected_hover);

            ui::ButtonAppearance disabled = style(any_theme(), Status::Disabled);
            ui::ButtonAppearance expected_disabled = rest;
            expected_disabled.text_color = c.faint;
            EXPECT_EQ(disabled, expected_disabled);
        }
    }
}

// The red channel, for example, is (240 + (230 - 240) * 0.07) / 255 = 239.3 / 255 ≈ 0.93843.
// Mixing moves r, g and b only, so the alpha stays at the background's 0.16.
TEST(ButtonStyle, HoverMixesTowardTheTextColourKeepingAlpha) {
    // Worked out by hand from #f05d6a and #e6eaf2.
    ui::ButtonAppearance danger = button_style(ThemeMode::Dark, ButtonKind::Danger)(any_theme(), Status::Hovered);
    // The mix is done in float, so the channels are compared within 1e-5 and not exactly.
    const float r = (0xf0 + (0xe6 - 0xf0) * 0.07f) / 255.0f;
    const float g = (0x5d + (0xea - 0x5d) * 0.07f) / 255.0f;
    const float b = (0x6a + (0xf2 - 0x6a) * 0.07f) / 255.0f;
    EXPECT_NEAR(danger.background->r, r, 1e-5);
    EXPECT_NEAR(danger.background->g, g, 1e-5);
    EXPECT_NEAR(danger.background->b, b, 1e-5);
    EXPECT_FLOAT_EQ(danger.background->a, 0.16f);
    EXPECT_EQ(danger.text_color, ui::Color::hex(0xf05d6a));

    ui::ButtonAppearance ghost = button_style(ThemeMode::Light, ButtonKind::Ghost)(any_theme(), Status::Hovered);
    EXPECT_EQ(ghost.background->a, 0.0f);
    EXPECT_EQ(ghost.border.color, LIGHT_COLORS.border);

    // For Primary, hovering switches only the background to the separate hover value. The border
    // keeps the plain primary colour.
    ui::ButtonAppearance primary = button_style(ThemeMode::Light, ButtonKind::Primary)(any_theme(), Status::Hovered);
    EXPECT_EQ(primary.background, ui::Color::hex(0x6e55ea));
    EXPECT_EQ(primary.border.color, ui::Color::hex(0x5d45d8));
}

// Every panel kind uses the record's text colour. Plain and Backdrop have a transparent border
// with the value 0, and Card is the only kind with a shadow.
TEST(ContainerStyle, EveryPanelKindInBothLooks) {
    for (ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
        const ThemeColors& c = colors(mode);
        struct Case {
            PanelKind kind;
            ui::Color background;
            ui::Border border;
            ui::Shadow shadow;
        };
        const Case cases[] = {
            {PanelKind::Plain, c.background, {ui::kTransparent, 0, 6}, {}},
            {PanelKind::Bar, c.panel, {c.border, 1, 6}, {}},
            {PanelKind::Surface, c.surface, {c.border, 1, 6}, {}},
            {PanelKind::Card, c.card, {c.card_border, 1, 6}, {ui::kBlack.with_alpha(0.24f), {0, 10}, 24}},
            {PanelKind::Backdrop, c.background.with_alpha(0.76f), {ui::kTransparent, 0, 6}, {}},
            {PanelKind::Highlight, mix(c.surface, c.warning, 0.14f), {c.warning.with_alpha(0.42f), 1, 6}, {}},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(mode) << " kind " << static_cast<int>(k.kind));
            ui::ContainerAppearance a = container_style(mode, k.kind)(any_theme());
            EXPECT_EQ(a.text_color, c.text);
            EXPECT_EQ(a.background, k.background);
            EXPECT_EQ(a.border, k.border);
            EXPECT_EQ(a.shadow, k.shadow);
        }
    }
    // The highlight is opaque and lies between surface and warning.
    ui::ContainerAppearance h = container_style(ThemeMode::Dark, PanelKind::Highlight)(any_theme());
    // Alpha is 1 because the result keeps the opaque surface's alpha, even though the warning is
    // mixed in.
    EXPECT_EQ(h.background->a, 1.0f);
    // For red: (13 + (214 - 13) * 0.14) / 255 = 41.14 / 255 ≈ 0.16133.
    EXPECT_NEAR(h.background->r, (0x0d + (0xd6 - 0x0d) * 0.14f) / 255.0f, 1e-5);
}

// Disabled looks the same as Active. Only Focused and FocusedHovered swap the border to primary.
TEST(TextInputStyle, OnlyFocusChangesTheBorder) {
    for (ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
        const ThemeColors& c = colors(mode);
        ui::TextInputStyle style = text_input_style(mode);
        for (Status s : {Status::Active, Status::Hovered, Status::Focused, Status::FocusedHovered, Status::Disabled}) {
            SCOPED_TRACE(static_cast<int>(s));
            bool focused = s == Status::Focused || s == Status::FocusedHovered;
            EXPECT_EQ(style(any_theme(), s), (ui::TextInputAppearance{
                                                 .background = c.surface,
                                                 .border = {focused ? c.primary : c.border, 1, 5},
                                                 .icon = c.muted,
                                                 .placeholder = c.faint,
                                                 .value = c.text,
                                                 .selection = c.selected,
                                             }));
        }
    }
}

// Every status except Active, including plain Hovered and both Open states, shows the primary
// border.
TEST(PickListStyle, PrimaryBorderUnlessAtRest) {
    for (ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
        const ThemeColors& c = colors(mode);
        ui::PickListStyle style = pick_list_style(mode);
        for (Status s : {Status::Active, Status::Hovered, Status::Open, Status::OpenHovered}) {
            SCOPED_TRACE(static_cast<int>(s));
            ui::PickListAppearance a = style(any_theme(), s);
            EXPECT_EQ(a.background, c.surface);
            EXPECT_EQ(a.border, (ui::Border{s == Status::Active ? c.border : c.primary, 1, 5}));
            EXPECT_EQ(a.text, c.text);
            EXPECT_EQ(a.placeholder, c.faint);
            EXPECT_EQ(a.handle, c.muted);
        }
    }
}

TEST(Styles, CaptureTheModeNotTheToolkitTheme) {
    // A dark-built style stays dark whatever theme the toolkit passes in.
    ui::Theme light{"Velorin Light", LIGHT_PALETTE};
    // A theme built from the light palette is passed in, yet the dark style still returns the dark
    // card colour.
    EXPECT_EQ(button_style(ThemeMode::Dark, ButtonKind::Secondary)(light, Status::Active).background, DARK_COLORS.card);
    EXPECT_EQ(container_style(ThemeMode::Dark, PanelKind::Bar)(light).background, DARK_COLORS.panel);
    // Equal captures compare equal, so unchanged trees compare equal.
    EXPECT_EQ(button_style(ThemeMode::Dark, ButtonKind::Ghost), button_style(ThemeMode::Dark, ButtonKind::Ghost));
    // The mode is part of what is compared: the same kind in a different mode is not equal.
    EXPECT_NE(button_style(ThemeMode::Dark, ButtonKind::Ghost), button_style(ThemeMode::Light, ButtonKind::Ghost));
    // The kind is part of what is compared too: the same mode with a different panel kind is not
    // equal.
    EXPECT_NE(container_style(ThemeMode::Dark, PanelKind::Bar), container_style(ThemeMode::Dark, PanelKind::Card));
}

}  // namespace
}  // namespace velorin::gui
