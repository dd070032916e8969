#pragma once

#include "client/session.hpp"
#include "client/state/snapshot.hpp"
#include "config/records.hpp"
#include "util/channel.hpp"
#include "util/result.hpp"

#include <chrono>
#include <string>
#include <variant>
#include <vector>

namespace velorin::gui {

// One report from the connection worker to the GUI, in the order they happen.
struct WorkerEvent {
    // Events of the session; may be empty after a command.
    struct Events {
        std::vector<client::ClientEvent> events;
        bool operator==(const Events&) const = default;
    };
    // A full copy of the session's client state.
    struct Snapshot {
        client::StateSnapshot snapshot;
        bool operator==(const Snapshot&) const = default;
    };
    struct Status {
        client::ConnectionStatus status = client::ConnectionStatus::Disconnected;
        bool operator==(const Status&) const = default;
    };
    struct CommandFailed {
        std::string text;
        bool operator==(const CommandFailed&) const = default;
    };
    // The worker has ended; nothing follows.
    struct Finished {
        std::string reason;
        bool operator==(const Finished&) const = default;
    };

    using Variant = std::variant<Events, Snapshot, Status, CommandFailed, Finished>;

    Variant value;

    template <class T>
        requires std::is_constructible_v<Variant, T&&> && (!std::is_same_v<std::remove_cvref_t<T>, WorkerEvent>)
    WorkerEvent(T&& alternative) : value(std::forward<T>(alternative)) {}

    bool operator==(const WorkerEvent&) const = default;
};

// The GUI's end of a running worker. Dropping it closes both channels; the
// worker sees the closed command channel and ends without QUIT.
struct SessionHandle {
    Sender<client::SessionCommand> commands;
    Receiver<WorkerEvent> events;

    // Fails with "sending on a closed channel" once the worker has ended.
    Result<void, std::string> send(client::SessionCommand command);
    // Asks the worker to send QUIT and end; fails like send.
    Result<void, std::string> disconnect();
};

// The length of one round of the reconnect wait (commands are checked once
// per round; a delay of n seconds is n * 10 rounds). The program always uses
// the default; tests pass a shorter round to run the schedule quickly.
struct WorkerTiming {
    std::chrono::milliseconds wait_round{100};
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
                           Sender<WorkerEvent> events, WorkerTiming timing = {});

// Reports one event the worker made itself as a batch of one.
void send_client_event(const Sender<WorkerEvent>& events, client::ClientEvent event);

// Reports a batch, then the session's status, then its snapshot.
void publish_session_state(const Sender<WorkerEvent>& events, const client::ClientSession& session,
                           std::vector<client::ClientEvent> batch);

}  // namespace velorin::gui
