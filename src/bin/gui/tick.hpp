#pragma once

#include "bin/gui/app_state.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace velorin::gui {

// Applies the outcomes of saves and every report the worker has sent since
// the last tick, in order; false when there was none (nothing changed). The
// worker's end lets go of it.
bool handle_tick(AppState& state, UiMessage::Tick tick, Effects& effects);

// Applies one report; returns true for the worker's end.
bool apply_worker_event(AppState& state, WorkerEvent event);


}  // namespace velorin::gui
