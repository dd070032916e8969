#pragma once

#include "bin/gui/app_state.hpp"
#include "bin/gui/settings.hpp"
#include "ui/element.hpp"

#include <string>

namespace velorin::gui {

// A dialog card centred on a backdrop that fills the window and lets the main
// layout show through.
[[nodiscard]] ui::Element<UiMessage> view_dialog_backdrop(ThemeMode mode, ui::Element<UiMessage> card);

// The small muted Ghost button of a side panel's header row.
[[nodiscard]] ui::Element<UiMessage> view_panel_header_button(ThemeMode mode, std::string label, UiMessage message);

}  // namespace velorin::gui
