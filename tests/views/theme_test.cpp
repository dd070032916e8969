/*
 * Checks that theme(state) picks its name and palette from state.theme_mode, with a default
 * AppState giving the dark theme. It also checks that each palette's six colours come from its
 * ThemeColors record. Fixed spot values from the tables catch fields that were assigned in the
 * wrong order.
 */
#include "bin/gui/app_state.hpp"
#include "bin/gui/views/theme.hpp"

#include <gtest/gtest.h>

namespace velorin::gui {
namespace {

TEST(Theme, FollowsTheStateThemeMode) {
    // A default-built AppState must come out dark; no mode is set before the first call.
    AppState state;
    ui::Theme dark = theme(state);
    EXPECT_EQ(dark.name, "Velorin Dark");
    EXPECT_EQ(dark.palette.background, ui::Color::rgb8(0x0b, 0x11, 0x18));
    EXPECT_EQ(dark.palette, DARK_PALETTE);

    state.theme_mode = ThemeMode::Light;
    ui::Theme light = theme(state);
    EXPECT_EQ(light.name, "Velorin Light");
    EXPECT_EQ(light.palette.background, ui::Color::rgb8(0xe7, 0xec, 0xf4));
    EXPECT_EQ(light.palette, LIGHT_PALETTE);
}

TEST(Theme, PalettesTakeTheirSixColoursFromTheRecords) {
    struct Case {
        const ui::Palette& palette;
        const ThemeColors& c;
    };
    // Each Case holds references to the global tables, so the fields are compared against the
    // tables themselves.
    for (const Case& k : {Case{DARK_PALETTE, DARK_COLORS}, Case{LIGHT_PALETTE, LIGHT_COLORS}}) {
        EXPECT_EQ(k.palette.background, k.c.background);
        EXPECT_EQ(k.palette.text, k.c.text);
        EXPECT_EQ(k.palette.primary, k.c.primary);
        EXPECT_EQ(k.palette.success, k.c.success);
        EXPECT_EQ(k.palette.warning, k.c.warning);
        EXPECT_EQ(k.palette.danger, k.c.danger);
    }
    // A few spot values straight from the tables, so a shifted field shows.
    EXPECT_EQ(LIGHT_PALETTE.warning, ui::Color::rgb8(0x9a, 0x6a, 0x00));
    EXPECT_EQ(DARK_COLORS.selected, ui::Color::rgb8(0x2a, 0x23, 0x4e));
    EXPECT_EQ(LIGHT_COLORS.card_border, ui::Color::rgb8(0xae, 0xb9, 0xc8));
    EXPECT_EQ(DARK_COLORS.primary_hover, ui::Color::rgb8(0x91, 0x78, 0xff));
    // The light surface must be fully opaque.
    EXPECT_EQ(LIGHT_COLORS.surface.a, 1.0f);
}

}  // namespace
}  // namespace velorin::gui
