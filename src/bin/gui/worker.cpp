#include "bin/gui/worker.hpp"

#include "client/backoff.hpp"

#include <cstdio>
#include <deque>
#include <future>
#include <iterator>
#include <cstdlib>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace velorin::gui {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* closed_channel_text = "sending on a closed channel";
constexpr const char* quit_reason = "VelorinIRC GUI closing";
constexpr const char* disconnect_requested = "disconnect requested";
constexpr const char* ui_closed = "ui closed";
constexpr const char* quit_requested = "quit requested";
constexpr const char* server_closed = "server closed connection";
constexpr const char* waiting_to_reconnect = "esperando reconexión";
constexpr std::uint64_t rounds_per_second = 10;

void send_status(const Sender<WorkerEvent>& events, client::ConnectionStatus status) {
    (void)events.send(WorkerEvent::Status{status});
}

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

    void run() {
        while (true) {
            std::string failure;
            std::optional<Ending> ended;
            if (auto session = attempt(failure, ended)) {
                std::string lost;
                if (connected_loop(*session, lost) == Ending::Finished) {
                    return;
                }
                send_client_event(events, client::event::Disconnected{std::move(lost)});
            } else if (ended) {
                return;
            } else {
                send_client_event(events, client::event::ConnectionFailed{std::move(failure)});
            }
            if (!wait_before_next_attempt()) {
                return;
            }
        }
    }

    void status(client::ConnectionStatus value) {
        last_status = value;
        send_status(events, value);
    }

    // Events, then the status, then a snapshot.
    void publish(const client::ClientSession& session, std::vector<client::ClientEvent> batch) {
        (void)events.send(WorkerEvent::Events{std::move(batch)});
        status(session.status);
        (void)events.send(WorkerEvent::Snapshot{session.snapshot()});
    }

    // The lines of one burst. The status goes only when it changed; a snapshot
    // goes unless the burst was cut short and the window has not yet taken
    // the last one (the next burst brings a newer one anyway).
    void publish_burst(const client::ClientSession& session, std::vector<client::ClientEvent>& batch, bool settled) {
        if (batch.empty()) return;
        (void)events.send(WorkerEvent::Events{std::exchange(batch, {})});
        if (last_status != session.status) status(session.status);
        const bool waiting = events.inspect([](const ReportQueue& queue) { return queue.holds_snapshot(); });
        if (settled || !waiting) (void)events.send(WorkerEvent::Snapshot{session.snapshot()});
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
        status(session.status);
        auto registered = session.register_connection();
        if (!registered) {
            failure = client::format_client_error(registered.error());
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
                (void)events.send(WorkerEvent::Finished{ui_closed});
                ended = Ending::Finished;
                return fail(client::ClientError(client::ClientError::InvalidInput{ui_closed}));
            }
            if (is_disconnect(*command)) {
                // Nothing was sent yet, so no QUIT.
                (void)events.send(WorkerEvent::Finished{disconnect_requested});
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

    // Alternates one look at the commands with one read, never sleeping.
    // Lines that arrive back to back are read without waiting and reported
    // together, once the burst ends.
    Ending connected_loop(client::ClientSession& session, std::string& lost) {
        std::vector<client::ClientEvent> batch;
        std::size_t lines = 0;
        auto burst_start = Clock::now();
        std::optional<Clock::time_point> registered_since;
        bool schedule_restarted = false;
        while (true) {
            auto command = next_command();
            if (command || command.error() == RecvError::Disconnected) {
                // What was read before the command is reported before it.
                publish_burst(session, batch, true);
                lines = 0;
            }
            if (command) {
                // A quit typed by the user ends the connection as Disconnect does.
                const auto* typed_quit = std::get_if<client::SessionCommand::Quit>(&command->value);
                if (is_disconnect(*command) || typed_quit) {
                    if (auto events_of_quit = session.quit(typed_quit ? typed_quit->reason : quit_reason)) {
                        publish(session, std::move(*events_of_quit));
                    } else if (typed_quit) {
                        (void)events.send(WorkerEvent::CommandFailed{client::format_client_error(events_of_quit.error())});
                        continue;
                    }
                    (void)events.send(WorkerEvent::Finished{typed_quit ? quit_requested : disconnect_requested});
                    return Ending::Finished;
                }
                if (auto done = session.execute_command(*command)) {
                    publish(session, std::move(*done));
                } else {
                    (void)events.send(WorkerEvent::CommandFailed{client::format_client_error(done.error())});
                }
                continue;
            }
            if (command.error() == RecvError::Disconnected) {
                // The GUI is gone: end without QUIT.
                (void)events.send(WorkerEvent::Finished{ui_closed});
                return Ending::Finished;
            }

            // With lines still to report, only what has already arrived is taken.
            auto polled = session.poll(batch.empty() ? transport::Transport::read_wait : std::chrono::milliseconds(0));
            if (!polled || polled->closed) {
                publish_burst(session, batch, true);
                lost = polled ? std::string(server_closed) : client::format_client_error(polled.error());
                return Ending::Lost;
            }
            const bool quiet = polled->events.empty();
            if (!quiet) {
                if (batch.empty()) burst_start = Clock::now();
                batch.insert(batch.end(), std::make_move_iterator(polled->events.begin()),
                             std::make_move_iterator(polled->events.end()));
                ++lines;
            }
            if (!batch.empty() && (quiet || lines >= burst_lines || Clock::now() - burst_start >= burst_time)) {
                publish_burst(session, batch, quiet);
                lines = 0;
            }
            if (!schedule_restarted) {
                const bool registered = session.status == client::ConnectionStatus::Registered ||
                                        session.status == client::ConnectionStatus::Joined;
                if (registered && !registered_since) registered_since = Clock::now();
                if (registered_since && Clock::now() - *registered_since >= timing.stable_after) {
                    backoff.attempt = 0;
                    schedule_restarted = true;
                }
            }
        }
    }

    // False when the worker must end instead of trying again.
    bool wait_before_next_attempt() {
        const auto step = client::next_delay(backoff);
        send_client_event(events, client::event::Reconnecting{step.attempt, step.delay_secs});
        status(client::ConnectionStatus::Reconnecting);

        const std::uint64_t rounds = step.delay_secs > std::numeric_limits<std::uint64_t>::max() / rounds_per_second
                                         ? std::numeric_limits<std::uint64_t>::max()
                                         : step.delay_secs * rounds_per_second;
        for (std::uint64_t round = 0; round < rounds; ++round) {
            // Commands held while connecting are answered here too.
            auto command = next_command();
            // There is no connection, so ending needs no QUIT.
            if (command ? is_disconnect(*command) : command.error() == RecvError::Disconnected) {
                (void)events.send(WorkerEvent::Finished{disconnect_requested});
                return false;
            }
            if (command) {
                // Refused, not kept for after the reconnection.
                (void)events.send(WorkerEvent::CommandFailed{waiting_to_reconnect});
                continue;
            }
            std::this_thread::sleep_for(timing.wait_round);
        }
        return true;
    }
};

void connection_worker_thread(config::NetworkConfig network, Receiver<client::SessionCommand> commands,
                              Sender<WorkerEvent> events, WorkerTiming timing) {
    run_connection_worker(std::move(network), std::move(commands), std::move(events), timing);
}

}  // namespace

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
    try {
        // Never joined: the window may close while the worker is blocked in a read.
        std::thread(connection_worker_thread, std::move(network), std::move(command_receiver),
                    std::move(event_sender), timing)
            .detach();
    } catch (const std::system_error& error) {
        // Without a worker thread the program cannot work at all.
        std::fprintf(stderr, "VelorinIRC: cannot start the connection worker: %s\n", error.what());
        std::abort();
    }
    return SessionHandle{std::move(command_sender), std::move(event_receiver)};
}

void run_connection_worker(config::NetworkConfig network, Receiver<client::SessionCommand> commands,
                           Sender<WorkerEvent> events, WorkerTiming timing) {
    Worker worker{std::move(network), std::move(events), std::move(commands), timing};
    worker.run();
}

void send_client_event(const Sender<WorkerEvent>& events, client::ClientEvent event) {
    std::vector<client::ClientEvent> batch;
    batch.push_back(std::move(event));
    (void)events.send(WorkerEvent::Events{std::move(batch)});
}

}  // namespace velorin::gui
