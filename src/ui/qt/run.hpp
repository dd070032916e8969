#pragma once

#include "ui/application.hpp"

#include <memory>
#include <utility>

namespace velorin::ui::qt {

int run_window(Host& host, const WindowSettings& settings);

// Runs the application in a window until the window is closed, then returns
// the event loop's exit code.
//
// Exit contract: the application's State is deliberately left alive when this
// returns (it stays reachable until the process ends), because destroying it
// could join a worker thread that is blocked in a read. The caller ends the
// process at once, without running destructors:
//
//     int main() { std::quick_exit(velorin::ui::qt::run(make_app())); }
//
// so nothing of the worker is waited for, and nothing runs at that moment.
template <class State, class Msg>
int run(Application<State, Msg> app) {
    WindowSettings window = app.window;
    // Never freed: see the exit contract above.
    static std::unique_ptr<Program<State, Msg>>* keep = new std::unique_ptr<Program<State, Msg>>();
    *keep = std::make_unique<Program<State, Msg>>(std::move(app));
    return run_window(**keep, window);
}

}  // namespace velorin::ui::qt
