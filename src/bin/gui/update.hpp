#pragma once

#include "bin/gui/app_state.hpp"

namespace velorin::gui {

// The one place the GUI's state changes in answer to a message. Runs on the
// main thread and never waits on the network; it touches no file, thread or
// channel, but returns that work for the runtime, in the order it is to be
// done.
[[nodiscard]] Effects update(AppState& state, UiMessage message);

}  // namespace velorin::gui
