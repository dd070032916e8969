#pragma once

#include "bin/gui/reports.hpp"
#include "client/session.hpp"
#include "client/state/snapshot.hpp"
#include "config/records.hpp"
#include "util/channel.hpp"
#include "util/doorbell.hpp"
#include "util/result.hpp"

#include <chrono>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace velorin::gui {

// The GUI's end of a running worker. Dropping it closes both channels; the
// worker sees the closed command channel and ends without QUIT.
struct SessionHandle {
    Sender<client::SessionCommand> commands;
    Receiver<WorkerEvent> events;
    // Rings when the worker has reported; none for a handle that no worker
    // thread feeds (the GUI then looks on every tick).
    std::shared_ptr<Doorbell> reported = {};

    // Fails with "sending on a closed channel" once the worker has ended.
    Result<void, std::string> send(client::SessionCommand command);
    // Asks the worker to send QUIT and end; fails like send.
    Result<void, std::string> disconnect();
};

// The worker's clock. The program always uses the defaults; tests pass
// shorter times to run the schedule quickly.
struct WorkerTiming {
    // One round of the reconnect wait and of the wait for a connection to
    // open: commands are checked once per round, and a delay of n seconds is
    // n * 10 rounds.
    std::chrono::milliseconds wait_round{100};
    // How long a connection must stay registered before a loss starts the
    // reconnect schedule again at its first delay; a server that drops every
    // client at once is otherwise dialled every two seconds for ever.
    std::chrono::milliseconds stable_after{60000};
    // How fast the user's lines may leave.
    client::SendPace send_pace{};
};

// Starts the worker thread with its own copy of the network. The thread is
// detached and never joined: it may be blocked in a read when the window
// closes, so the program must end without waiting for it (quick_exit or
// _exit after the event loop returns, not a return from main that runs
// static destructors under a live worker).
[[nodiscard]] SessionHandle spawn_session(config::NetworkConfig network, WorkerTiming timing = {});

// The worker's loop: connect, register, carry out commands and read lines,
// and reconnect after the back-off delay when the connection fails or is lost.
// Returns when Disconnect arrives or the GUI drops its end.
void run_connection_worker(config::NetworkConfig network, Receiver<client::SessionCommand> commands,
                           Sender<WorkerEvent> events, WorkerTiming timing = {}, std::shared_ptr<Doorbell> bell = {});

// Lines read one after another without a wait are reported together: at most
// this many, or as many as arrive in this time, make one report.
inline constexpr std::size_t burst_lines = 2000;
inline constexpr std::chrono::milliseconds burst_time{20};

}  // namespace velorin::gui
