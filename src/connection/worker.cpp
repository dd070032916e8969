#include "bin/gui/worker.hpp"

#include "client/backoff.hpp"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <future>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace velorin::gui {

namespace {

constexpr const char* closed_channel_text = "sending on a closed channel";
constexpr const char* quit_reason = "VelorinIRC GUI closing";
constexpr const char* disconnect_requested = "disconnect requested";
constexpr const char* ui_closed = "ui closed";
constexpr const char* quit_requested = "quit requested";
constexpr const char* server_closed = "server closed connection";
constexpr const char* waiting_to_reconnect = "esperando reconexión";
// How often the worker looks whether the window took the snapshot it waits for.
constexpr std::chrono::milliseconds owed_snapshot_look{20};


bool is_disconnect(const client::SessionCommand& command) {
    return std::holds_alternative<client::SessionCommand::Disconnect>(command.value);
}

// How the connected loop ended.
enum class Ending { Finished, Lost };

using Connected = Result<client::ClientSession, client::ClientError>;

struct Worker {
    config::NetworkConfig network;
    // Declared before the commands so it is dropped last: once the GUI sees
    // the report channel closed, sends to the worker fail too.
    Sender<WorkerEvent> events;
    Receiver<client::SessionCommand> commands;
    WorkerTiming timing;
    client::ReconnectBackoff backoff = client::new_reconnect_backoff();
    // Commands that arrived while a connection was being opened; they wait
    // for it, as if they had stayed in the channel.
    std::deque<client::SessionCommand> held = {};
    std::optional<client::ConnectionStatus> last_status = std::nullopt;
    bool snapshot_owed = false;
    // Why the connected loop ended the worker; told once the session is gone.
    std::string finish_reason = {};
    // What the user had when the link dropped: buffers, history, the channels
    // to join again. The next session takes it over.
    std::optional<client::ClientState> kept = std::nullopt;
    // Rung after each report, so the window looks only when there is news.
    std::shared_ptr<Doorbell> bell = {};

    // A failed send is ignored: the GUI is gone, and the closed command
    // channel will tell.
    void report(WorkerEvent event) {
        (void)events.send(std::move(event));
        if (bell) bell->ring();
    }

    void report_event(client::ClientEvent event) {
        std::vector<client::ClientEvent> batch;
        batch.push_back(std::move(event));
        report(WorkerEvent::Events{std::move(batch)});
    }

    void run() {
        while (true) {
            std::string failure;
            std::optional<Ending> ended;
            if (auto session = attempt(failure, ended)) {
                std::string lost;
                if (connected_loop(*session, lost) == Ending::Finished) {
                    // The connection goes before the end is told, so whoever
                    // waits for it finds nothing of the link still alive.
                    session.reset();
                    report(WorkerEvent::Finished{std::move(finish_reason)});
                    return;
                }
                kept = std::move(session->state);
                client::mark_connection_lost(*kept, lost);
                report_event(client::event::Disconnected{std::move(lost)});
                report(WorkerEvent::Snapshot{client::build_snapshot(*kept)});
            } else if (ended) {
                return;
            } else {
                report_event(client::event::ConnectionFailed{std::move(failure)});
            }
            if (!wait_before_next_attempt()) {
                return;
            }
        }
    }

    void status(client::ConnectionStatus value) {
        last_status = value;
        report(WorkerEvent::Status{value});
    }

    // Events, then the status, then a snapshot.
    void publish(const client::ClientSession& session, std::vector<client::ClientEvent> batch) {
        report(WorkerEvent::Events{std::move(batch)});
        status(session.status);
        report(WorkerEvent::Snapshot{session.snapshot()});
    }

    bool snapshot_waiting() const {
        return events.inspect([](const ReportQueue& queue) { return queue.holds_snapshot(); });
    }

    // The lines of one burst; the status only when it changed. A snapshot goes
    // at once unless the window has not yet taken the last one: then it is
    // owed, and goes as soon as the window has (the loop looks often while one
    // is owed), so snapshots are made no faster than the window applies them.
    // The last one of a connection always goes.
    void publish_burst(const client::ClientSession& session, std::vector<client::ClientEvent>& batch, bool last) {
        if (!batch.empty()) report(WorkerEvent::Events{std::exchange(batch, {})});
        if (last_status != session.status && session.status != client::ConnectionStatus::Disconnected) {
            status(session.status);
        }
        snapshot_owed = !last && snapshot_waiting();
        if (!snapshot_owed) report(WorkerEvent::Snapshot{session.snapshot()});
    }

    // Connects (on a thread of its own, so that Disconnect is served while the
    // system resolves names or waits for an answer) and registers. On failure
    // leaves the error's text in `failure`; when the worker must end instead,
    // sets `ended`.
    std::optional<client::ClientSession> attempt(std::string& failure, std::optional<Ending>& ended) {
        status(client::ConnectionStatus::Connected);
        auto connected = open_connection(ended);
        if (ended) {
            return std::nullopt;
        }
        if (!connected) {
            failure = client::format_client_error(connected.error());
            return std::nullopt;
        }
        client::ClientSession& session = *connected;
        if (kept) {
            session.state = std::move(*kept);
            kept.reset();
        }
        session.outgoing = client::SendQueue(timing.send_pace);
        session.clock = timing.clock.now;
        status(session.status);
        auto registered = session.register_connection();
        if (!registered) {
            failure = client::format_client_error(registered.error());
            kept = std::move(session.state);
            return std::nullopt;
        }
        publish(session, std::move(*registered));
        return std::move(session);
    }

    Connected open_connection(std::optional<Ending>& ended) {
        std::promise<Connected> promise;
        std::future<Connected> opened = promise.get_future();
        // An abandoned attempt finishes on its own and drops what it opened.
        std::thread([network = network, promise = std::move(promise)]() mutable {
            promise.set_value(client::ClientSession::connect(std::move(network)));
        }).detach();
        while (opened.wait_for(timing.wait_round) != std::future_status::ready) {
            auto command = commands.try_recv();
            if (!command && command.error() == RecvError::Empty) {
                continue;
            }
            if (!command) {
                report(WorkerEvent::Finished{ui_closed});
                ended = Ending::Finished;
                return fail(client::ClientError(client::ClientError::InvalidInput{ui_closed}));
            }
            if (is_disconnect(*command)) {
                // Nothing was sent yet, so no QUIT.
                report(WorkerEvent::Finished{disconnect_requested});
                ended = Ending::Finished;
                return fail(client::ClientError(client::ClientError::InvalidInput{disconnect_requested}));
            }
            held.push_back(std::move(*command));
        }
        return opened.get();
    }

    // The next command: one held back while connecting, else one from the channel.
    Result<client::SessionCommand, RecvError> next_command() {
        if (!held.empty()) {
            client::SessionCommand command = std::move(held.front());
            held.pop_front();
            return command;
        }
        return commands.try_recv();
    }

    // The same, waiting for one until `until`.
    Result<client::SessionCommand, RecvError> next_command_until(client::SendQueue::TimePoint until) {
        if (!held.empty()) return next_command();
        return timing.clock.receive_until(commands, until);
    }

    // Alternates one look at the commands with one read, never sleeping.
    // Lines that arrive back to back are read without waiting and reported
    // together, once the burst ends.
    Ending connected_loop(client::ClientSession& session, std::string& lost) {
        std::vector<client::ClientEvent> batch;
        std::size_t lines = 0;
        auto burst_start = timing.clock.now();
        std::optional<client::SendQueue::TimePoint> registered_since;
        while (true) {
            auto command = next_command();
            if ((command || command.error() == RecvError::Disconnected) && !batch.empty()) {
                // What was read before the command is reported before it.
                publish_burst(session, batch, false);
                lines = 0;
            }
            if (command) {
                // A quit typed by the user ends the connection as Disconnect does.
                const auto* typed_quit = std::get_if<client::SessionCommand::Quit>(&command->value);
                if (is_disconnect(*command) || typed_quit) {
                    if (auto events_of_quit = session.quit(typed_quit ? typed_quit->reason : quit_reason)) {
                        publish(session, std::move(*events_of_quit));
                    } else if (typed_quit) {
                        report(WorkerEvent::CommandFailed{client::format_client_error(events_of_quit.error())});
                        continue;
                    }
                    finish_reason = typed_quit ? quit_requested : disconnect_requested;
                    return Ending::Finished;
                }
                if (auto done = session.execute_command(*command)) {
                    publish(session, std::move(*done));
                } else {
                    report(WorkerEvent::CommandFailed{client::format_client_error(done.error())});
                }
                continue;
            }
            if (command.error() == RecvError::Disconnected) {
                // The GUI is gone: end without QUIT.
                finish_reason = ui_closed;
                return Ending::Finished;
            }

            if (snapshot_owed && batch.empty() && !snapshot_waiting()) publish_burst(session, batch, false);
            // With lines still to report, only what has already arrived is taken.
            const auto wait = !batch.empty()  ? std::chrono::milliseconds(0)
                              : snapshot_owed ? owed_snapshot_look
                                              : transport::Transport::read_wait;
            const std::size_t before = batch.size();
            auto closed = session.poll_into(batch, wait);
            if (!closed || *closed) {
                // The lines read before the loss, and the state they left
                // (the status of a closed session is the worker's to report);
                // what waited to be sent goes with the connection.
                const bool dropped = !session.outgoing.empty();
                session.outgoing.drop_waiting();
                if (!batch.empty() || snapshot_owed || dropped) publish_burst(session, batch, true);
                lost = closed ? std::string(server_closed) : client::format_client_error(closed.error());
                if (registered_since && timing.clock.now() - *registered_since >= timing.stable_after) {
                    backoff.attempt = 0;
                }
                return Ending::Lost;
            }
            // Noted before the line's news is reported, so whoever sees the
            // registration reported knows the time is already running.
            if (!registered_since && (session.status == client::ConnectionStatus::Registered ||
                                      session.status == client::ConnectionStatus::Joined)) {
                registered_since = timing.clock.now();
            }
            const bool quiet = batch.size() == before;
            if (!quiet) {
                if (before == 0) burst_start = timing.clock.now();
                ++lines;
            }
            if (!batch.empty() &&
                (quiet || lines >= burst_lines || timing.clock.now() - burst_start >= burst_time)) {
                publish_burst(session, batch, false);
                lines = 0;
            }
        }
    }

    // Without a connection the kept state still serves a close (the channel
    // is forgotten) and a join (asked for at the next welcome); anything
    // else is refused, not kept for after the reconnection.
    void serve_while_waiting(const client::SessionCommand& command) {
        if (const auto* part = std::get_if<client::SessionCommand::Part>(&command.value)) {
            if (!kept) kept = client::new_client_state();
            if (client::forget_channel(*kept, part->channel)) report(WorkerEvent::Snapshot{client::build_snapshot(*kept)});
            return;
        }
        if (const auto* join = std::get_if<client::SessionCommand::Join>(&command.value);
            join && client::check_command(command)) {
            if (!kept) kept = client::new_client_state();
            for (const client::JoinRequest& request : join->channels) client::note_join_request(*kept, request);
            return;
        }
        report(WorkerEvent::CommandFailed{waiting_to_reconnect});
    }

    // False when the worker must end instead of trying again.
    bool wait_before_next_attempt() {
        const auto step = client::next_delay(backoff);
        // Read before the wait is told, so that a clock moved on by whoever
        // saw the report shortens this wait.
        const auto until = timing.clock.now() + std::chrono::seconds(step.delay_secs);
        report_event(client::event::Reconnecting{step.attempt, step.delay_secs});
        status(client::ConnectionStatus::Reconnecting);

        while (true) {
            // Commands held while connecting are answered here too.
            auto command = next_command_until(until);
            // There is no connection, so ending needs no QUIT.
            if (command ? is_disconnect(*command) : command.error() == RecvError::Disconnected) {
                report(WorkerEvent::Finished{disconnect_requested});
                return false;
            }
            if (!command) return true;  // the time came
            if (std::holds_alternative<client::SessionCommand::Quit>(command->value)) {
                report(WorkerEvent::Finished{quit_requested});
                return false;
            }
            serve_while_waiting(*command);
        }
    }
};

void connection_worker_thread(config::NetworkConfig network, Receiver<client::SessionCommand> commands,
                              Sender<WorkerEvent> events, WorkerTiming timing, std::shared_ptr<Doorbell> bell) {
    run_connection_worker(std::move(network), std::move(commands), std::move(events), timing, std::move(bell));
}

}  // namespace

Result<client::SessionCommand, RecvError> receive_command_until(Receiver<client::SessionCommand>& commands,
                                                                client::SendQueue::TimePoint until) {
    return commands.recv_timeout(until - client::SendQueue::Clock::now());
}

Result<void, std::string> SessionHandle::send(client::SessionCommand command) {
    if (!commands.send(std::move(command))) {
        return fail(std::string(closed_channel_text));
    }
    return {};
}

Result<void, std::string> SessionHandle::disconnect() {
    return send(client::SessionCommand::Disconnect{});
}

SessionHandle spawn_session(config::NetworkConfig network, WorkerTiming timing) {
    auto [command_sender, command_receiver] = make_channel<client::SessionCommand>();
    auto [event_sender, event_receiver] = make_channel<WorkerEvent>();
    auto bell = std::make_shared<Doorbell>();
    try {
        // Never joined: the window may close while the worker is blocked in a read.
        std::thread(connection_worker_thread, std::move(network), std::move(command_receiver),
                    std::move(event_sender), timing, bell)
            .detach();
    } catch (const std::system_error& error) {
        // Without a worker thread the program cannot work at all.
        std::fprintf(stderr, "VelorinIRC: cannot start the connection worker: %s\n", error.what());
        std::abort();
    }
    return SessionHandle{std::move(command_sender), std::move(event_receiver), std::move(bell)};
}

void run_connection_worker(config::NetworkConfig network, Receiver<client::SessionCommand> commands,
                           Sender<WorkerEvent> events, WorkerTiming timing, std::shared_ptr<Doorbell> bell) {
    Worker worker{std::move(network), std::move(events), std::move(commands), timing};
    worker.bell = std::move(bell);
    worker.run();
}

}  // namespace velorin::gui
