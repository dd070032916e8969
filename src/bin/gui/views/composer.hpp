#pragma once

#include "bin/gui/app_state.hpp"
#include "ui/element.hpp"

namespace velorin::gui {

// The input line and its Send button.
[[nodiscard]] ui::Element<UiMessage> view_composer(const AppState& state);

// The collapsible strip with the technical log's newest lines; no height while hidden.
[[nodiscard]] ui::Element<UiMessage> view_log_panel(const AppState& state);

}  // namespace velorin::gui
