#include "connection/worker.hpp"

#include "client/backoff.hpp"
#include "config/validate.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <future>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

namespace velorin::connection {

namespace {

constexpr const char* closed_channel_text = "sending on a closed channel";
constexpr const char* quit_reason = "VelorinIRC GUI closing";
constexpr const char* disconnect_requested = "disconnect requested";
constexpr const char* ui_closed = "ui closed";
constexpr const char* quit_requested = "quit requested";
constexpr const char* server_closed = "server closed connection";
constexpr const char* not_reconnecting = "not reconnecting after the server's refusal";
constexpr const char* ping_timed_out = "ping timeout";
constexpr const char* waiting_to_reconnect = "esperando reconexión";
constexpr const char* keepalive_ping = "PING :velorin\r\n";

using client::SendQueue;

bool is_disconnect(const client::SessionCommand& command) {
    return std::holds_alternative<client::SessionCommand::Disconnect>(command.value);
}

// How a step of the worker's life came out. The user (or the window going)
// ended the worker: nothing more is tried.
struct Ended {
    std::string reason;
};
// A connection could not be opened or registered.
struct Failed {
    std::string reason;
};
// A registered connection went.
struct Lost {
    std::string reason;
};
struct Connected {
    client::ClientSession session;
};

using Attempt = std::variant<Connected, Failed, Ended>;
using Ending = std::variant<Lost, Ended>;
using Opened = Result<std::unique_ptr<transport::Transport>, transport::TransportError>;

struct Link {
    Receiver<client::SessionCommand> commands;
    Sender<WorkerEvent> events;
    std::shared_ptr<Doorbell> bell;
    std::shared_ptr<Wakeup> wakeup;
};

class Worker {
public:
    Worker(config::NetworkConfig network, Link link, WorkerTiming timing, std::optional<client::ClientState> state)
        : network_(std::move(network)),
          events_(std::move(link.events)),
          commands_(std::move(link.commands)),
          bell_(std::move(link.bell)),
          wakeup_(std::move(link.wakeup)),
          timing_(std::move(timing)),
          kept_(std::move(state)) {
        timing_.transport.wakeup = wakeup_;
    }

    void run() {
        while (true) {
            Attempt attempt = try_connection();
            if (auto* ended = std::get_if<Ended>(&attempt)) return finish(std::move(ended->reason));
            if (auto* failed = std::get_if<Failed>(&attempt)) {
                report({events_of(client::event::ConnectionFailed{std::move(failed->reason)})});
            } else {
                client::ClientSession& session = std::get<Connected>(attempt).session;
                Ending ending = connected_loop(session);
                if (auto* ended = std::get_if<Ended>(&ending)) {
                    // The connection goes before the end is told, so whoever
                    // waits for it finds nothing of the link still alive.
                    attempt = Failed{};
                    return finish(std::move(ended->reason));
                }
                client::event::Disconnected gone = session.lost_link(std::move(std::get<Lost>(ending).reason));
                const bool final = gone.final();
                kept_ = std::move(session).release_state();
                attempt = Failed{};
                client::mark_connection_lost(*kept_, gone.reason.value_or(""), gone.ending);
                report({events_of(std::move(gone)), WorkerEvent::Snapshot{client::build_snapshot(*kept_)}});
                // Trying again would get the same answer: the user acts first.
                if (final) return finish(not_reconnecting);
            }
            if (auto ended = wait_before_next_attempt()) return finish(std::move(ended->reason));
        }
    }

private:
    static WorkerEvent events_of(client::ClientEvent event) {
        std::vector<client::ClientEvent> batch;
        batch.push_back(std::move(event));
        return WorkerEvent::Events{std::move(batch)};
    }

    // Reports sent together reach the window together. A failed send is
    // ignored: the window is gone, and the closed command channel will tell.
    void report(std::vector<WorkerEvent> reports) {
        for (const WorkerEvent& sent : reports) {
            if (const auto* status = std::get_if<WorkerEvent::Status>(&sent.value)) last_status_ = status->status;
        }
        (void)events_.send_all(std::move(reports));
        if (bell_) bell_->ring();
    }

    void report(WorkerEvent event) {
        std::vector<WorkerEvent> one;
        one.push_back(std::move(event));
        report(std::move(one));
    }

    // Told once nothing of the link is left, the TLS library's state for this
    // thread included: whoever waits for the end may take the process down.
    void finish(std::string reason) {
        transport::release_thread_state();
        report(WorkerEvent::Finished{std::move(reason)});
    }

    // Events, then the status, then a snapshot, as one.
    void publish(const client::ClientSession& session, std::vector<client::ClientEvent> batch) {
        std::vector<WorkerEvent> reports;
        reports.push_back(WorkerEvent::Events{std::move(batch)});
        reports.push_back(WorkerEvent::Status{session.connection_status()});
        reports.push_back(WorkerEvent::Snapshot{session.snapshot()});
        report(std::move(reports));
    }

    // The lines of one burst with the state they left, the status only when
    // it changed (the status of a closed session is the worker's to tell).
    void publish_burst(const client::ClientSession& session, std::vector<client::ClientEvent>& batch) {
        std::vector<WorkerEvent> reports;
        if (!batch.empty()) reports.push_back(WorkerEvent::Events{std::exchange(batch, {})});
        const auto status = session.connection_status();
        if (last_status_ != status && status != client::ConnectionStatus::Disconnected) {
            reports.push_back(WorkerEvent::Status{status});
        }
        reports.push_back(WorkerEvent::Snapshot{session.snapshot()});
        report(std::move(reports));
    }

    // Connects (on a thread of its own, so that Disconnect is served while the
    // system resolves names or waits for an answer) and registers.
    Attempt try_connection() {
        report(WorkerEvent::Status{client::ConnectionStatus::Connected});
        if (auto valid = config::validate(network_); !valid) {
            return Failed{client::format_client_error(client::ClientError(client::ClientError::Config{valid.error()}))};
        }
        auto opened = open_transport();
        if (auto* ended = std::get_if<Ended>(&opened)) return std::move(*ended);
        Opened& transport = std::get<Opened>(opened);
        if (!transport) {
            return Failed{
                client::format_client_error(client::ClientError(client::ClientError::Transport{transport.error()}))};
        }
        client::ClientSession session(std::move(*transport), network_,
                                      client::SessionSetup{.clock = timing_.clock.now,
                                                           .pace = timing_.send_pace,
                                                           .state = std::exchange(kept_, std::nullopt),
                                                           .transport = timing_.transport});
        report(WorkerEvent::Status{session.connection_status()});
        auto registered = session.register_connection();
        if (!registered) {
            std::string reason = client::format_client_error(registered.error());
            kept_ = std::move(session).release_state();
            return Failed{std::move(reason)};
        }
        publish(session, std::move(*registered));
        return Connected{std::move(session)};
    }

    std::variant<Opened, Ended> open_transport() {
        std::promise<Opened> promise;
        std::future<Opened> opened = promise.get_future();
        // An abandoned attempt finishes on its own and drops what it opened.
        std::thread([server = network_.servers.front(), settings = timing_.transport,
                     promise = std::move(promise)]() mutable {
            Opened transport = transport::connect_transport(server, std::move(settings));
            transport::release_thread_state();
            promise.set_value(std::move(transport));
        }).detach();
        while (opened.wait_for(timing_.wait_round) != std::future_status::ready) {
            auto command = commands_.try_recv();
            if (!command && command.error() == RecvError::Empty) continue;
            if (!command) return Ended{ui_closed};
            // Nothing was sent yet, so no QUIT.
            if (is_disconnect(*command)) return Ended{disconnect_requested};
            held_.push_back(std::move(*command));
        }
        return opened.get();
    }

    // The next command: one held back while connecting, else one from the channel.
    Result<client::SessionCommand, RecvError> next_command() {
        if (!held_.empty()) {
            client::SessionCommand command = std::move(held_.front());
            held_.pop_front();
            return command;
        }
        // Cleared before looking, so a command sent after the look rings again.
        if (wakeup_) wakeup_->clear();
        return commands_.try_recv();
    }

    // The same, waiting for one until `until`.
    Result<client::SessionCommand, RecvError> next_command_until(SendQueue::TimePoint until) {
        if (!held_.empty()) return next_command();
        return timing_.clock.receive_until(commands_, until);
    }

    // Alternates one look at the commands with one read, never sleeping; a
    // command ends the read's wait. Lines that arrive back to back are read
    // without waiting and reported together, once the burst ends.
    Ending connected_loop(client::ClientSession& session) {
        std::vector<client::ClientEvent> batch;
        std::size_t lines = 0;
        const auto now = [this] { return timing_.clock.now(); };
        auto burst_start = now();
        std::optional<SendQueue::TimePoint> registered_since;
        auto last_heard = now();
        // Whether the keepalive PING awaits its answer, and since when.
        bool pinged = false;
        auto pinged_at = now();

        // What was read before the loss, and the state it left; what waited
        // to be sent goes with the connection.
        const auto lose = [&](std::string reason) -> Ending {
            const bool dropped = !session.waiting_lines().empty();
            session.drop_waiting();
            if (!batch.empty() || dropped) publish_burst(session, batch);
            if (registered_since && now() - *registered_since >= timing_.stable_after) backoff_.attempt = 0;
            return Lost{std::move(reason)};
        };

        while (true) {
            auto command = next_command();
            if ((command || command.error() == RecvError::Disconnected) && !batch.empty()) {
                // What was read before the command is reported before it.
                publish_burst(session, batch);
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
                    return Ended{typed_quit ? quit_requested : disconnect_requested};
                }
                if (auto done = session.execute_command(*command)) {
                    publish(session, std::move(*done));
                } else {
                    report(WorkerEvent::CommandFailed{client::format_client_error(done.error())});
                }
                continue;
            }
            // The window is gone: end without QUIT.
            if (command.error() == RecvError::Disconnected) return Ended{ui_closed};

            // One reading of the clock for the quiet checks, another only when lines came.
            auto at = now();
            if (pinged) {
                if (at - pinged_at >= timing_.ping_answer) return lose(ping_timed_out);
            } else if (at - last_heard >= timing_.ping_after) {
                pinged = true;
                pinged_at = at;
                if (auto sent = session.send_line(keepalive_ping, batch); !sent) {
                    return lose(client::format_client_error(sent.error()));
                }
            }

            // With lines still to report, only what has already arrived is taken.
            const auto wait = batch.empty() ? transport::Transport::read_wait : std::chrono::milliseconds(0);
            const std::size_t before = batch.size();
            auto closed = session.poll_into(batch, wait);
            if (!closed) return lose(client::format_client_error(closed.error()));
            if (*closed) return lose(server_closed);
            // Noted before the line's news is reported, so whoever sees the
            // registration reported knows the time is already running.
            const bool quiet = batch.size() == before;
            if (!quiet) at = now();
            const auto status = session.connection_status();
            if (!registered_since &&
                (status == client::ConnectionStatus::Registered || status == client::ConnectionStatus::Joined)) {
                registered_since = at;
            }
            const bool heard = std::any_of(batch.begin() + static_cast<std::ptrdiff_t>(before), batch.end(),
                                           [](const client::ClientEvent& event) {
                                               return std::holds_alternative<client::event::LineReceived>(event);
                                           });
            if (heard) {
                last_heard = at;
                pinged = false;
            }
            if (!quiet) {
                if (before == 0) burst_start = at;
                ++lines;
            }
            if (!batch.empty() && (quiet || lines >= burst_lines || at - burst_start >= burst_time)) {
                publish_burst(session, batch);
                lines = 0;
            }
        }
    }

    // Without a connection the kept state still serves a close (the channel
    // is forgotten) and a join (asked for at the next welcome); anything
    // else is refused, not kept for after the reconnection.
    void serve_while_waiting(const client::SessionCommand& command) {
        if (const auto* part = std::get_if<client::SessionCommand::Part>(&command.value)) {
            if (!kept_) kept_ = client::new_client_state();
            if (client::forget_channel(*kept_, part->channel)) {
                report(WorkerEvent::Snapshot{client::build_snapshot(*kept_)});
            }
            return;
        }
        if (const auto* join = std::get_if<client::SessionCommand::Join>(&command.value);
            join && client::check_command(command)) {
            if (!kept_) kept_ = client::new_client_state();
            for (const client::JoinRequest& request : join->channels) client::note_join_request(*kept_, request);
            return;
        }
        report(WorkerEvent::CommandFailed{waiting_to_reconnect});
    }

    // Waits the back-off's next delay; tells why when the worker must end instead.
    std::optional<Ended> wait_before_next_attempt() {
        const auto step = client::next_delay(backoff_);
        // Read before the wait is told, so that a clock moved on by whoever
        // saw the report shortens this wait.
        const auto until = timing_.clock.now() + std::chrono::seconds(step.delay_secs);
        report({events_of(client::event::Reconnecting{step.attempt, step.delay_secs}),
                WorkerEvent::Status{client::ConnectionStatus::Reconnecting}});

        while (true) {
            // Commands held while connecting are answered here too.
            auto command = next_command_until(until);
            // There is no connection, so ending needs no QUIT.
            if (command ? is_disconnect(*command) : command.error() == RecvError::Disconnected) {
                return Ended{disconnect_requested};
            }
            if (!command) return std::nullopt;  // the time came
            if (std::holds_alternative<client::SessionCommand::Quit>(command->value)) return Ended{quit_requested};
            serve_while_waiting(*command);
        }
    }

    config::NetworkConfig network_;
    // Declared before the commands so it is dropped last: once the window sees
    // the report channel closed, sends to the worker fail too.
    Sender<WorkerEvent> events_;
    Receiver<client::SessionCommand> commands_;
    // Rung after each report, so the window looks only when there is news.
    std::shared_ptr<Doorbell> bell_;
    std::shared_ptr<Wakeup> wakeup_;
    WorkerTiming timing_;
    client::ReconnectBackoff backoff_ = client::new_reconnect_backoff();
    // Commands that arrived while a connection was being opened; they wait
    // for it, as if they had stayed in the channel.
    std::deque<client::SessionCommand> held_;
    std::optional<client::ConnectionStatus> last_status_;
    // What the user had when the link dropped (buffers, history, the channels
    // to join again), or was started with. The next session takes it over.
    std::optional<client::ClientState> kept_;
};

}  // namespace

Result<client::SessionCommand, RecvError> receive_command_until(Receiver<client::SessionCommand>& commands,
                                                                SendQueue::TimePoint until) {
    return commands.recv_timeout(until - SendQueue::Clock::now());
}

Result<void, std::string> SessionHandle::send(client::SessionCommand command) {
    if (!commands.send(std::move(command))) {
        return fail(std::string(closed_channel_text));
    }
    if (wakeup) wakeup->wake();
    return {};
}

Result<void, std::string> SessionHandle::disconnect() { return send(client::SessionCommand::Disconnect{}); }

SessionHandle spawn_session(config::NetworkConfig network, std::size_t log_lines, WorkerTiming timing,
                            std::optional<client::ClientState> state) {
    auto [command_sender, command_receiver] = make_channel<client::SessionCommand>();
    auto [event_sender, event_receiver] = make_channel<WorkerEvent>(ReportQueue(log_lines));
    auto bell = std::make_shared<Doorbell>();
    auto wakeup = std::make_shared<Wakeup>();
    try {
        // Never joined: the window may close while the worker is blocked in a read.
        std::thread(
            [network = std::move(network), link = Link{std::move(command_receiver), std::move(event_sender), bell, wakeup},
             timing = std::move(timing), state = std::move(state)]() mutable {
                Worker(std::move(network), std::move(link), std::move(timing), std::move(state)).run();
            })
            .detach();
    } catch (const std::system_error& error) {
        // Without a worker thread the program cannot work at all.
        std::fprintf(stderr, "VelorinIRC: cannot start the connection worker: %s\n", error.what());
        std::abort();
    }
    return SessionHandle{std::move(command_sender), std::move(event_receiver), std::move(bell), std::move(wakeup)};
}

}  // namespace velorin::connection
