#pragma once

#include "bin/gui/app_state.hpp"
#include "bin/gui/settings.hpp"
#include "ui/element.hpp"

namespace velorin::gui {

// The input line and its Send button.
[[nodiscard]] ui::Element<UiMessage> view_composer(const AppState& state);

// The collapsible strip with the technical log's newest lines; no height while hidden.
[[nodiscard]] ui::Element<UiMessage> view_log_panel(const AppState& state);

// The open panel's height: its header and as many one-line entries as the setting shows.
[[nodiscard]] float log_panel_open_height(LogDetail detail);

}  // namespace velorin::gui
