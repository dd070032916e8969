#pragma once

#include "bin/gui/app_state.hpp"
#include "ui/event.hpp"

#include <string_view>
#include <vector>

namespace velorin::gui {

// The keyboard branch of update: the window-wide bindings for key presses no
// widget consumed (Tab completion, Ctrl+Tab buffer cycling, Up and Down
// through the history, Escape, Ctrl+K for the channel list).
void handle_key_event(AppState& state, const ui::KeyEvent& key);

// Closes the first open of: settings, server editor, About, the pending
// close mark, the channel-list panel.
void close_top_overlay(AppState& state);

// Up: the previous line sent, keeping the unsent text as the draft.
void history_previous(AppState& state);

// Down: the next newer line sent, or back to the draft past the newest.
void history_next(AppState& state);

// Makes the buffer `step` places away (wrapping) active, in the sidebar's order.
void cycle_buffer(AppState& state, int step);

}  // namespace velorin::gui
