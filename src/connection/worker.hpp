#pragma once

#include "client/session.hpp"
#include "client/state/client_state.hpp"
#include "config/records.hpp"
#include "connection/reports.hpp"
#include "transport/transport.hpp"
#include "util/channel.hpp"
#include "util/doorbell.hpp"
#include "util/result.hpp"
#include "util/wakeup.hpp"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velorin::connection {

// The window's end of a running worker. Dropping it closes both channels; the
// worker sees the closed command channel and ends without QUIT.
struct SessionHandle {
    Sender<client::SessionCommand> commands;
    Receiver<WorkerEvent> events;
    // Rings when the worker has reported; none for a handle that no worker
    // thread feeds (the window then looks on every tick).
    std::shared_ptr<Doorbell> reported = {};
    // Ends the worker's wait on the server, so a command is carried out at once.
    std::shared_ptr<Wakeup> wakeup = {};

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
    // client right after registering is otherwise dialled every two seconds for ever.
    std::chrono::milliseconds stable_after{10000};
    // After this long without a line from the server the worker asks with a
    // PING whether the link still carries anything; a link that a network
    // change or a sleeping laptop killed says nothing of it by itself.
    std::chrono::milliseconds ping_after{90000};
    // How long the server has to answer (with anything) before the link counts as lost.
    std::chrono::milliseconds ping_answer{60000};
    // How fast the user's lines may leave.
    client::SendPace send_pace{};
    // What the reconnect waits, the lasting connection, the pings, the pace
    // and the bursts of lines are timed by.
    WorkerClock clock{};
    // The transports' bounds (their wakeup is the worker's own).
    transport::TransportSettings transport{};
};

// Starts the worker thread with its own copy of the network. `log_lines` is
// how many lines the window's log keeps (reports whose lines it could not
// show are folded away); `state` what the user already had on this network
// (buffers, the channels to join), none to start afresh. The thread is
// detached and never joined: it may be blocked in a read when the window
// closes, so the program must end without waiting for it (quick_exit or
// _exit after the event loop returns, not a return from main that runs
// static destructors under a live worker).
[[nodiscard]] SessionHandle spawn_session(config::NetworkConfig network, std::size_t log_lines,
                                          WorkerTiming timing = {},
                                          std::optional<client::ClientState> state = std::nullopt);

// Lines read one after another without a wait are reported together: at most
// this many, or as many as arrive in this time, make one report.
inline constexpr std::size_t burst_lines = 2000;
inline constexpr std::chrono::milliseconds burst_time{20};

}  // namespace velorin::connection
