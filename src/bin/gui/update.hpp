#pragma once

#include "bin/gui/app_state.hpp"

namespace velorin::gui {

// The one place the GUI's state changes in answer to a message. Runs on the
// main thread and never waits on the network.
void update(AppState& state, UiMessage message);

}  // namespace velorin::gui
