#pragma once

#include "bin/gui/reports.hpp"
#include "client/session.hpp"
#include "client/state/snapshot.hpp"
#include "config/records.hpp"
#include "util/channel.hpp"
#include "util/doorbell.hpp"
#include "util/result.hpp"

#include <chrono>
#include <functional>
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

// The steady clock's wait for a command: the channel's own timed receive.
[[nodiscard]] Result<client::SessionCommand, RecvError> receive_command_until(
    Receiver<client::SessionCommand>& commands, client::SendQueue::TimePoint until);

// The time as the worker sees it: the steady clock, which the send pace reads
// too. Tests pass a clock they move on themselves, so no wait takes real time.
struct WorkerClock {
    std::function<client::SendQueue::TimePoint()> now = &client::SendQueue::Clock::now;
    // The next command, waiting for one until `until` by this clock: Timeout
    // when the time came first, Disconnected when the window's end is gone.
    std::function<Result<client::SessionCommand, RecvError>(Receiver<client::SessionCommand>&,
                                                            client::SendQueue::TimePoint until)>
        receive_until = &receive_command_until;
};

// The worker's times. The program always uses the defaults; tests pass a
// clock of their own and shorter times.
struct WorkerTiming {
    // How often commands are looked at while a connection is being opened
    // (that wait is the system's, on the network, not the clock's).
    std::chrono::milliseconds wait_round{100};
    // How long a connection must stay registered before a loss starts the
    // reconnect schedule again at its first delay; a server that drops every
    // client at once is otherwise dialled every two seconds for ever.
    std::chrono::milliseconds stable_after{60000};
    // How fast the user's lines may leave.
    client::SendPace send_pace{};
    // What the reconnect waits, the lasting connection, the pace and the
    // bursts of lines are timed by.
    WorkerClock clock{};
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
