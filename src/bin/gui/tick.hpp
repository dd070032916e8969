#pragma once

#include "bin/gui/app_state.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace velorin::gui {

// Applies every report the worker has sent since the last tick, in order;
// false when there was none (nothing changed).
bool handle_tick(AppState& state);

// Applies one report; returns true for the worker's end.
bool apply_worker_event(AppState& state, WorkerEvent event);


}  // namespace velorin::gui
