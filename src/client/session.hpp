#pragma once

#include "client/capabilities.hpp"
#include "client/events/events.hpp"
#include "client/joins.hpp"
#include "client/replies.hpp"
#include "client/send_queue.hpp"
#include "client/session_command.hpp"
#include "client/state/client_state.hpp"
#include "client/state/snapshot.hpp"
#include "config/records.hpp"
#include "protocol/message.hpp"
#include "protocol/numerics.hpp"
#include "transport/transport.hpp"
#include "util/result.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velorin::client {

// Where the connection stands; declared in this order.
enum class ConnectionStatus {
    Disconnected,
    Connected,
    Negotiating,
    Registering,
    Registered,
    Joined,
    Disconnecting,
    // Set by the connection worker while it waits, never by the session.
    Reconnecting,
};

// What one poll produced: the events of the line it handled (possibly none),
// or the news that the server closed the connection.
struct PollOutcome {
    std::vector<ClientEvent> events;
    bool closed = false;

    bool operator==(const PollOutcome&) const = default;
};

// What a session is given when it is made: the time it paces its lines by,
// the pace, and the state an earlier connection left (buffers, the channels
// to join again); none starts afresh.
struct SessionSetup {
    std::function<SendQueue::TimePoint()> clock = &SendQueue::Clock::now;
    SendPace pace{};
    std::optional<ClientState> state = std::nullopt;
    // How long the transport may take to connect and to send, and what ends its reads early.
    transport::TransportSettings transport{};
};

// One connection to one IRC server, driven by its owner's calls: connect, then
// register_connection once, then any sequence of poll, execute_command, quit
// and snapshot. Each call does a bounded amount of work and returns the events
// it made. An operation whose write fails returns only the error; what it had
// already changed stays changed.
class ClientSession {
public:
    // Validates the network and connects to its first server.
    [[nodiscard]] static Result<ClientSession, ClientError> connect(config::NetworkConfig network,
                                                                    SessionSetup setup = {});

    // A session over a transport that is already open (tests use a scripted one).
    ClientSession(std::unique_ptr<transport::Transport> transport, config::NetworkConfig network,
                  SessionSetup setup = {});

    // Sends PASS (when set), CAP LS 302, NICK and USER, once.
    [[nodiscard]] Result<std::vector<ClientEvent>, ClientError> register_connection();
    // Reads and handles at most one line, waiting for one at most `max_wait`
    // and never past the moment the next waiting line may go; then writes the
    // waiting lines whose time has come.
    [[nodiscard]] Result<PollOutcome, ClientError> poll(
        std::chrono::milliseconds max_wait = transport::Transport::read_wait);
    // The same, adding the line's events to `events` (a caller gathering many
    // lines keeps one list); true when the server closed the connection. On a
    // failure only the events of this line are taken back.
    [[nodiscard]] Result<bool, ClientError> poll_into(std::vector<ClientEvent>& events,
                                                      std::chrono::milliseconds max_wait = transport::Transport::read_wait);
    // Records the line (less its trailing whitespace; PASS alone for the
    // password line) and writes it, CR LF included, at once: for the lines that
    // must not wait behind the user's (registration, PONG, QUIT).
    [[nodiscard]] Result<void, ClientError> send_line(std::string_view line, std::vector<ClientEvent>& events);
    // Writes the waiting lines whose time has come, each with its event and
    // its local echo.
    [[nodiscard]] Result<void, ClientError> send_due(std::vector<ClientEvent>& events);

    // Everything but SessionCommand::Disconnect, which is the worker's. Its
    // lines join `outgoing`; those the pace lets go now are written, and told,
    // before it returns, the others at later polls.
    [[nodiscard]] Result<std::vector<ClientEvent>, ClientError> execute_command(const SessionCommand& command);
    // Sends QUIT with the reason at once, dropping what waits; the server then
    // closes the connection.
    [[nodiscard]] Result<std::vector<ClientEvent>, ClientError> quit(std::string_view reason);
    // A line the user typed, sent as typed with CR LF, at the user's pace.
    [[nodiscard]] Result<std::vector<ClientEvent>, ClientError> send_raw_line(std::string_view line);

    // The loss as it is told: what the server said of the end when it said
    // something, else `lost` (the transport's words).
    [[nodiscard]] event::Disconnected lost_link(std::string lost) const;

    [[nodiscard]] StateSnapshot snapshot() const;
    // The state's nickname once the server gave one, else the configured one.
    [[nodiscard]] const std::string& current_nick() const;

    [[nodiscard]] const ClientState& client_state() const { return state; }
    // Hands the state over (to the next connection); the session is done with.
    [[nodiscard]] ClientState release_state() && { return std::move(state); }
    [[nodiscard]] ConnectionStatus connection_status() const { return status; }
    [[nodiscard]] const ReplyState& replies() const { return reply_state; }
    [[nodiscard]] const SendQueue& waiting_lines() const { return outgoing; }
    [[nodiscard]] bool registration_was_sent() const { return registration_sent; }
    // Lets go of the lines still waiting, as when the connection is lost.
    void drop_waiting() { outgoing.drop_waiting(); }

private:
    std::unique_ptr<transport::Transport> transport;
    config::NetworkConfig network;
    ClientState state;
    // What it answers by itself remembers: the capability negotiation, the
    // replacement nicknames, the CTCP budget, the first welcome.
    ReplyState reply_state;
    bool registration_sent = false;
    ConnectionStatus status = ConnectionStatus::Connected;
    // What the server said of the link's end (ERROR, KILL, 464, 465), or
    // that every nickname was refused; read once the connection is gone.
    std::optional<LinkEnding> link_ending;
    // The lines the user asked for, and behind them the automatic CTCP
    // replies, wait here to leave at the pace servers accept.
    SendQueue outgoing;
    // Tells the pace the time.
    std::function<SendQueue::TimePoint()> clock;

    // The reading and handling half of poll_into.
    [[nodiscard]] Result<bool, ClientError> receive_line(std::vector<ClientEvent>& events,
                                                         std::chrono::milliseconds max_wait);
    // Tells the line, parsed, applies its event and sends the answers.
    [[nodiscard]] Result<void, ClientError> handle_message(const protocol::IrcMessage& message,
                                                           std::vector<ClientEvent>& events);
    // The status a line moves the connection to, read before its event is applied.
    void follow_status(const protocol::CommandKind& command, const ClientEvent& event);
    // Carries out what the answers ask of the state, then sends them, each on its lane.
    [[nodiscard]] Result<void, ClientError> send_replies(LineReplies replies, std::vector<ClientEvent>& events);
    // PRIVMSG (an ACTION when `action`) of the text, in as many lines as the
    // server needs to relay it whole, each echoed locally once written
    // (unless `echo` is off).
    [[nodiscard]] Result<void, ClientError> send_text(std::string_view target, std::string_view text, bool action,
                                                      bool to_channel, std::vector<ClientEvent>& events,
                                                      bool echo = true);
    // NOTICE of the text, split and echoed the same way.
    [[nodiscard]] Result<void, ClientError> send_notice(std::string_view target, std::string_view text,
                                                        std::vector<ClientEvent>& events);
    // The local echo of the user's own lines, unless the server echoes them.
    void echo_channel_message(std::string_view channel, std::string_view text, bool action,
                              std::vector<ClientEvent>& events);
    void echo_private_message(std::string_view target, std::string_view text, bool action,
                              std::vector<ClientEvent>& events);
    void echo_notice(std::string_view target, std::string_view text, std::vector<ClientEvent>& events);
};

}  // namespace velorin::client
