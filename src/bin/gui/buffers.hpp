#pragma once

#include "bin/gui/app_state.hpp"

#include <string>

namespace velorin::gui {

// Adds a line to the technical log, which keeps its newest 120 lines.
void push_log_line(AppState& state, std::string text);

// Whole UNIX seconds in decimal; "0" for a clock set before 1970.
[[nodiscard]] std::string unix_timestamp_now();

// Whether the sidebar lists the buffer, in any spelling of its name.
[[nodiscard]] bool buffer_exists(const AppState& state, const BufferKey& key);

// Keeps the active buffer while the sidebar lists it, under the sidebar's
// spelling; otherwise picks the sidebar's first entry, or none.
void choose_fallback_buffer(AppState& state);

}  // namespace velorin::gui
