#include "bin/gui/worker.hpp"

#include "client/backoff.hpp"

#include <cstdio>
#include <cstdlib>
#include <limits>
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

struct Worker {
    config::NetworkConfig network;
    // Declared before the commands so it is dropped last: once the GUI sees
    // the report channel closed, sends to the worker fail too.
    Sender<WorkerEvent> events;
    Receiver<client::SessionCommand> commands;
    WorkerTiming timing;
    client::ReconnectBackoff backoff = client::new_reconnect_backoff();

    void run() {
        while (true) {
            std::string failure;
            if (auto session = attempt(failure)) {
                std::string lost;
                if (connected_loop(*session, lost) == Ending::Finished) {
                    return;
                }
                send_client_event(events, client::event::Disconnected{std::move(lost)});
            } else {
                send_client_event(events, client::event::ConnectionFailed{std::move(failure)});
            }
            if (!wait_before_next_attempt()) {
                return;
            }
        }
    }

    // Connects and registers; on failure leaves the error's text in `failure`.
    std::optional<client::ClientSession> attempt(std::string& failure) {
        send_status(events, client::ConnectionStatus::Connected);
        auto session = client::ClientSession::connect(network);
        if (!session) {
            failure = client::format_client_error(session.error());
            return std::nullopt;
        }
        send_status(events, session->status);
        auto registered = session->register_connection();
        if (!registered) {
            failure = client::format_client_error(registered.error());
            return std::nullopt;
        }
        publish_session_state(events, *session, std::move(*registered));
        backoff.attempt = 0;
        return std::move(*session);
    }

    // Alternates one look at the commands with one read, never sleeping.
    Ending connected_loop(client::ClientSession& session, std::string& lost) {
        while (true) {
            auto command = commands.try_recv();
            if (command) {
                if (is_disconnect(*command)) {
                    if (auto events_of_quit = session.quit(quit_reason)) {
                        publish_session_state(events, session, std::move(*events_of_quit));
                    }
                    (void)events.send(WorkerEvent::Finished{disconnect_requested});
                    return Ending::Finished;
                }
                if (auto done = session.execute_command(*command)) {
                    publish_session_state(events, session, std::move(*done));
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

            auto polled = session.poll();
            if (!polled) {
                lost = client::format_client_error(polled.error());
                return Ending::Lost;
            }
            if (polled->closed) {
                lost = server_closed;
                return Ending::Lost;
            }
            if (!polled->events.empty()) {
                publish_session_state(events, session, std::move(polled->events));
            }
        }
    }

    // False when the worker must end instead of trying again.
    bool wait_before_next_attempt() {
        const auto step = client::next_delay(backoff);
        send_client_event(events, client::event::Reconnecting{step.attempt, step.delay_secs});
        send_status(events, client::ConnectionStatus::Reconnecting);

        const std::uint64_t rounds = step.delay_secs > std::numeric_limits<std::uint64_t>::max() / rounds_per_second
                                         ? std::numeric_limits<std::uint64_t>::max()
                                         : step.delay_secs * rounds_per_second;
        for (std::uint64_t round = 0; round < rounds; ++round) {
            auto command = commands.try_recv();
            // There is no connection, so ending needs no QUIT.
            if (command ? is_disconnect(*command) : command.error() == RecvError::Disconnected) {
                (void)events.send(WorkerEvent::Finished{disconnect_requested});
                return false;
            }
            if (command) {
                // Refused, not kept for after the reconnection.
                (void)events.send(WorkerEvent::CommandFailed{waiting_to_reconnect});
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

void publish_session_state(const Sender<WorkerEvent>& events, const client::ClientSession& session,
                           std::vector<client::ClientEvent> batch) {
    (void)events.send(WorkerEvent::Events{std::move(batch)});
    send_status(events, session.status);
    (void)events.send(WorkerEvent::Snapshot{session.snapshot()});
}

}  // namespace velorin::gui
