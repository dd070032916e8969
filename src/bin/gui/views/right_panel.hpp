#pragma once

#include "bin/gui/app_state.hpp"
#include "ui/element.hpp"

#include <cstddef>

namespace velorin::gui {

// The channel list never shows more rows than this.
inline constexpr std::size_t CHANNEL_LIST_ROW_LIMIT = 36;

// The right column: users, the channel list while open, and the INFO block.
[[nodiscard]] ui::Element<UiMessage> view_right_panel(const AppState& state);

// The results of the last LIST, filtered by the filter input.
[[nodiscard]] ui::Element<UiMessage> view_channel_list(const AppState& state);

}  // namespace velorin::gui
