#include "client/session.hpp"

#include "client/ctcp.hpp"
#include "client/events/mapper.hpp"
#include "client/handshake.hpp"
#include "config/validate.hpp"
#include "protocol/numerics.hpp"
#include "protocol/outgoing.hpp"
#include "protocol/parser.hpp"
#include "util/text.hpp"

#include <map>
#include <algorithm>

namespace velorin::client {

namespace {

// Replacement nicknames made from the configured one: it with 2, 3 and 4
// appended (counting on from the alternates).
constexpr std::uint64_t numbered_nick_tries = 3;

std::optional<std::string> time_tag(const protocol::IrcMessage& message) {
    for (const auto& tag : message.tags) {
        if (tag.key == "time") {
            return tag.value;
        }
    }
    return std::nullopt;
}

bool is_numeric(const protocol::IrcMessage& message, std::uint16_t code) {
    auto numeric = protocol::classify_numeric(message.command);
    return numeric && numeric->code == code;
}

}  // namespace

std::vector<JoinRequest> ClientSession::automatic_joins() {
    std::vector<JoinRequest> joins;
    std::map<std::string, std::size_t, std::less<>> position;
    const auto add = [&](JoinRequest request) {
        const auto [found, added] = position.try_emplace(to_ascii_lower(request.channel), joins.size());
        if (added) {
            joins.push_back(std::move(request));
        } else if (!joins[found->second].key) {
            joins[found->second].key = std::move(request.key);
        }
    };
    // An entry may carry keys the way JOIN does: "#a,#b key".
    for (const std::string& entry : network.auto_join) {
        const std::string_view text = trim(entry);
        const std::size_t space = text.find_first_of(" \t");
        const std::string_view keys = space == std::string_view::npos ? std::string_view{} : trim(text.substr(space));
        for (JoinRequest& request : parse_join_list(text.substr(0, space), keys)) add(std::move(request));
    }
    for (JoinRequest& request : channels_to_rejoin(state)) add(std::move(request));
    for (JoinRequest& request : joins) request = note_join_request(state, std::move(request));
    return joins;
}

ClientSession::ClientSession(std::unique_ptr<transport::Transport> transport, config::NetworkConfig network)
    : transport(std::move(transport)),
      network(std::move(network)),
      state(new_client_state()),
      cap(this->network.preferred_capabilities) {}

Result<ClientSession, ClientError> ClientSession::connect(config::NetworkConfig network) {
    if (auto valid = config::validate(network); !valid) {
        return fail(ClientError(ClientError::Config{valid.error()}));
    }
    auto transport = transport::connect_transport(network.servers.front());
    if (!transport) {
        return fail(ClientError(ClientError::Transport{transport.error()}));
    }
    return ClientSession(std::move(*transport), std::move(network));
}

const std::string& ClientSession::current_nick() const {
    return state.nick ? *state.nick : network.identity.nickname;
}

StateSnapshot ClientSession::snapshot() const {
    StateSnapshot taken = build_snapshot(state);
    taken.unsent_lines = outgoing.size();
    return taken;
}

Result<void, ClientError> ClientSession::send_line(std::string_view line, std::vector<ClientEvent>& events) {
    // The server password travels on the wire only, never into an event or the log.
    events.push_back(event::LineSent{is_pass_line(line) ? std::string("PASS") : std::string(trim_end(line))});
    if (auto written = transport->write_line(line); !written) {
        return fail(ClientError(ClientError::Transport{written.error()}));
    }
    return {};
}

Result<void, ClientError> ClientSession::send_due(std::vector<ClientEvent>& events) {
    while (auto line = outgoing.pop_due(clock())) {
        const std::size_t before = events.size();
        if (auto sent = send_line(line->wire, events); !sent) {
            // Only what was written is told.
            events.erase(events.begin() + static_cast<std::ptrdiff_t>(before), events.end());
            return sent;
        }
        if (line->echo) {
            const QueuedLine::Echo& echo = *line->echo;
            if (echo.notice) {
                echo_notice(echo.target, echo.text, events);
            } else if (echo.to_channel) {
                echo_channel_message(echo.target, echo.text, echo.action, events);
            } else {
                echo_private_message(echo.target, echo.text, echo.action, events);
            }
        }
    }
    return {};
}

Result<std::vector<ClientEvent>, ClientError> ClientSession::register_connection() {
    std::vector<ClientEvent> events;
    if (registration_sent) {
        return events;
    }
    registration_sent = true;
    status = ConnectionStatus::Registering;
    auto lines = build_registration(network);
    if (!lines) {
        return fail(ClientError(ClientError::Config{lines.error()}));
    }
    for (const auto& line : *lines) {
        if (auto sent = send_line(protocol::to_wire_line(line), events); !sent) {
            return fail(sent.error());
        }
    }
    return events;
}

Result<PollOutcome, ClientError> ClientSession::poll(std::chrono::milliseconds max_wait) {
    PollOutcome outcome;
    auto closed = poll_into(outcome.events, max_wait);
    if (!closed) {
        return fail(closed.error());
    }
    outcome.closed = *closed;
    return outcome;
}

Result<bool, ClientError> ClientSession::poll_into(std::vector<ClientEvent>& events, std::chrono::milliseconds max_wait) {
    // A waiting line must not sit out a whole read.
    const auto now = clock();
    if (auto due = outgoing.next_due(now)) {
        max_wait = std::min(max_wait, std::chrono::ceil<std::chrono::milliseconds>(*due - now));
    }
    auto closed = receive_line(events, max_wait);
    if (!closed || *closed) {
        return closed;
    }
    if (auto sent = send_due(events); !sent) {
        return fail(sent.error());
    }
    return false;
}

Result<bool, ClientError> ClientSession::receive_line(std::vector<ClientEvent>& gathered,
                                                     std::chrono::milliseconds max_wait) {
    auto read = transport->read_line(max_wait);
    if (!read) {
        return fail(ClientError(ClientError::Transport{read.error()}));
    }
    if (read->kind == transport::ReadOutcome::Kind::Idle) {
        return false;
    }
    if (read->kind == transport::ReadOutcome::Kind::Closed) {
        status = ConnectionStatus::Disconnected;
        return true;
    }
    // On a failure the events of this line go, those gathered before stay.
    struct Undo {
        std::vector<ClientEvent>& events;
        std::size_t keep;
        bool done = false;
        ~Undo() {
            if (!done) events.erase(events.begin() + static_cast<std::ptrdiff_t>(keep), events.end());
        }
    } undo{gathered, gathered.size()};
    std::vector<ClientEvent>& events = gathered;
    auto parsed = protocol::parse_line(read->line);
    // The message owns copies of its parts, so the line itself can go into the event.
    std::string& line = read->line;
    line.resize(trim_end(line).size());
    events.push_back(event::LineReceived{std::move(line)});
    if (!parsed) {
        undo.done = true;
        return false;
    }
    const protocol::IrcMessage& message = *parsed;
    protocol::CommandKind command = protocol::classify_command(message.command);
    if (command == protocol::CommandKind::Cap) {
        status = ConnectionStatus::Negotiating;
    }

    auto send = [&](const protocol::OutgoingMessage& line) { return send_line(protocol::to_wire_line(line), events); };

    const bool given_up_before = cap.given_up.has_value();
    for (const auto& reply : handle_cap_reply(cap, message)) {
        if (auto sent = send(reply); !sent) {
            return fail(sent.error());
        }
    }
    if (!given_up_before && cap.given_up) {
        events.push_back(event::CapNegotiationEnded{*cap.given_up});
    }

    ClientEvent mapped = map_message(message);
    // A CTCP request is answered below, after the line's other replies.
    std::optional<event::CtcpRequest> ctcp_request;
    if (!std::holds_alternative<event::Raw>(mapped)) {
        if (std::holds_alternative<event::Registered>(mapped)) {
            status = ConnectionStatus::Registered;
        } else if (const auto* joined = std::get_if<event::UserJoined>(&mapped);
                   joined != nullptr && joined->nick == current_nick()) {
            status = ConnectionStatus::Joined;
        } else if (const auto* request = std::get_if<event::CtcpRequest>(&mapped);
                   request != nullptr && request->nick != current_nick()) {
            // With echo-message our own requests come back: they are not asked of us.
            ctcp_request = *request;
        } else if (auto* quit = std::get_if<event::UserQuit>(&mapped)) {
            quit->channels = channels_with_member(state, quit->nick);
        } else if (auto* renamed = std::get_if<event::NickChanged>(&mapped)) {
            renamed->channels = channels_with_member(state, renamed->old_nick);
        }
        apply_event(state, mapped, time_tag(message));
        events.push_back(std::move(mapped));
    }

    if (!state.nick && is_numeric(message, 433)) {
        std::uint64_t i = nick_attempts;
        const auto& alternates = network.identity.alternate_nicknames;
        std::optional<std::string> replacement;
        if (i < alternates.size()) {
            replacement = alternates[i];
        } else if (i < alternates.size() + numbered_nick_tries) {
            replacement = network.identity.nickname + std::to_string(i + 2);
        }
        if (replacement) {
            nick_attempts = i + 1;
            if (auto sent = send(protocol::build_nick(std::move(*replacement))); !sent) {
                return fail(sent.error());
            }
        }
    }

    if (ctcp_request && ctcp_budget > 0) {
        if (auto reply = build_ctcp_reply(ctcp_request->command, ctcp_request->args)) {
            --ctcp_budget;
            // Goes at the user's pace: a flood of requests must not make us flood.
            outgoing.push({protocol::to_wire_line(protocol::build_notice(ctcp_request->nick, std::move(*reply)))});
        }
    }

    if (command == protocol::CommandKind::Ping) {
        std::optional<std::string> token = message.trailing;
        if (!token && !message.params.empty()) {
            token = message.params.front();
        }
        if (token) {
            if (auto sent = send(protocol::build_pong(std::move(*token))); !sent) {
                return fail(sent.error());
            }
        }
    }

    if (!welcome_received && is_numeric(message, 1)) {
        welcome_received = true;
        mark_connection_back(state);
        for (const auto& line : build_join_lines(automatic_joins())) {
            if (auto sent = send(line); !sent) {
                return fail(sent.error());
            }
        }
    }
    undo.done = true;
    return false;
}

}  // namespace velorin::client
