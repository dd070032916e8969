/*
 * Hands the toolkit a named theme built from the six-colour palette of the light or dark record;
 * any mode but Light gets the dark one.
 */
#include "bin/gui/views/theme.hpp"

#include "bin/gui/app_state.hpp"

namespace velorin::gui {

ui::Theme theme_for(ThemeMode mode) {
    if (mode == ThemeMode::Light) return ui::Theme{"Velorin Light", LIGHT_PALETTE};
    return ui::Theme{"Velorin Dark", DARK_PALETTE};
}

ui::Theme theme(const AppState& state) { return theme_for(state.theme_mode); }

}  // namespace velorin::gui
