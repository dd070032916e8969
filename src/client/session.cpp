/*
 * Drives one IRC connection. connect validates the configuration and opens the transport,
 * register_connection sends the registration lines once, and each poll waits for at most one line,
 * maps it to an event, applies that to the client state, answers through replies_to, then lets out
 * queued lines that the pace allows. Immediate replies are written at once; joins of the welcome
 * and CTCP replies go through the SendQueue, whose next due time shortens the read's wait. A
 * LinkEnding kept from the server's closing words becomes the reason in the Disconnected event.
 */
#include "client/session.hpp"

#include "client/events/mapper.hpp"
#include "client/handshake.hpp"
#include "client/names.hpp"
#include "config/validate.hpp"
#include "protocol/numerics.hpp"
#include "protocol/outgoing.hpp"
#include "protocol/parser.hpp"
#include "util/text.hpp"

#include <algorithm>

namespace velorin::client {

namespace {

// The first tag with this key is taken; a line without it gives nullopt to apply_event.
std::optional<std::string> tag_value(const protocol::IrcMessage& message, std::string_view key) {
    for (const auto& tag : message.tags) {
        if (tag.key == key) {
            return tag.value;
        }
    }
    return std::nullopt;
}

}  // namespace

// this->network is the member, not the parameter the network initializer moves from; a state given
// by the setup is taken over, else a new one is made.
ClientSession::ClientSession(std::unique_ptr<transport::Transport> transport, config::NetworkConfig network,
                             SessionSetup setup)
    : transport(std::move(transport)),
      network(std::move(network)),
      state(setup.state ? std::move(*setup.state) : new_client_state()),
      reply_state{.cap = CapNegotiation(this->network.preferred_capabilities)},
      outgoing(setup.pace),
      clock(std::move(setup.clock)) {}

Result<ClientSession, ClientError> ClientSession::connect(config::NetworkConfig network, SessionSetup setup) {
    if (auto valid = config::validate(network); !valid) {
        return fail(ClientError(ClientError::Config{valid.error()}));
    }
    // Only the first configured server is tried, and only after validation has passed.
    auto transport = transport::connect_transport(network.servers.front(), setup.transport);
    if (!transport) {
        return fail(ClientError(ClientError::Transport{transport.error()}));
    }
    return ClientSession(std::move(*transport), std::move(network), std::move(setup));
}

const std::string& ClientSession::current_nick() const { return nick_in_use(state, network); }

event::Disconnected ClientSession::lost_link(std::string lost) const {
    // Without a kept ending the caller's words are the reason; with one, its English wording is,
    // and the ending itself goes along.
    if (!link_ending) return event::Disconnected{std::move(lost)};
    return event::Disconnected{format_link_ending(*link_ending), link_ending};
}

StateSnapshot ClientSession::snapshot() const {
    StateSnapshot taken = build_snapshot(state);
    // Counts both queue lanes, the user's lines and the waiting replies alike.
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
    // The clock is read on every pass, so a burst within the allowance leaves in one call and the
    // loop stops at the first line the pace holds back.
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
    // The flag is set before the lines are built, so even a first call that failed is not
    // repeated.
    if (registration_sent) {
        return events;
    }
    registration_sent = true;
    status = ConnectionStatus::Registering;
    auto lines = build_registration(network);
    if (!lines) {
        return fail(ClientError(ClientError::Config{lines.error()}));
    }
    // All or nothing: a line that cannot be written sends none of them.
    std::vector<std::string> wires;
    for (const auto& line : *lines) {
        auto wire = wire_line(line);
        if (!wire) return fail(wire.error());
        wires.push_back(std::move(*wire));
    }
    for (const std::string& wire : wires) {
        if (auto sent = send_line(wire, events); !sent) {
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
    // An error or a closed connection returns before queued lines go; an idle read still lets them
    // out.
    if (!closed || *closed) {
        return closed;
    }
    if (auto sent = send_due(events); !sent) {
        return fail(sent.error());
    }
    return false;
}

Result<bool, ClientError> ClientSession::receive_line(std::vector<ClientEvent>& events,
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
    const std::size_t before = events.size();
    // Parsed before the line is moved into its event; a line that fails to parse is still told as
    // received and nothing more.
    auto parsed = protocol::parse_line(read->line);
    // The message owns copies of its parts, so the line itself can go into the event.
    std::string& line = read->line;
    // Cuts the line ending in place, so the event holds the line without its CR LF.
    line.resize(trim_end(line).size());
    events.push_back(event::LineReceived{std::move(line)});
    if (parsed) {
        if (auto handled = handle_message(*parsed, events); !handled) {
            // The line's events go, its LineReceived too, but the state change already applied by
            // handle_message stays.
            events.erase(events.begin() + static_cast<std::ptrdiff_t>(before), events.end());
            return fail(handled.error());
        }
    }
    return false;
}

Result<void, ClientError> ClientSession::handle_message(const protocol::IrcMessage& message,
                                                        std::vector<ClientEvent>& events) {
    // The one place the line's command is classified: the mapper, the
    // status and the answers all read this.
    const protocol::CommandKind command = protocol::classify_command(message.command);
    ClientEvent event = map_message(message, command);
    // Looked for before the event is applied, so the nickname compared is the one in use before
    // this line; no nickname from the server yet means still registering.
    if (auto told = ending_told_by(message, command, current_nick(), state.server_support.case_mapping,
                                   !state.nick)) {
        keep_link_ending(link_ending, std::move(*told));
    }
    follow_status(command, event);
    // A Raw event is only the line itself, already told.
    const bool told = !std::holds_alternative<event::Raw>(event);
    // apply_event comes before replies_to, whose welcome joins and own-nickname checks read the
    // updated state.
    if (told) apply_event(state, event, tag_value(message, "time"), tag_value(message, "msgid"));
    LineReplies replies =
        replies_to(reply_state, {network, state, std::chrono::system_clock::now()}, message, command, event);
    // Pushed after the replies are worked out but before they are sent, so it falls between the
    // LineReceived and any LineSent of the replies.
    if (told) events.push_back(std::move(event));
    return send_replies(std::move(replies), events);
}

void ClientSession::follow_status(const protocol::CommandKind& command, const ClientEvent& event) {
    if (command == protocol::CommandKind::Cap) {
        // A CAP DEL or NEW after the welcome changes capabilities, not where the connection stands.
        if (status == ConnectionStatus::Connected || status == ConnectionStatus::Registering) {
            status = ConnectionStatus::Negotiating;
        }
    } else if (std::holds_alternative<event::Registered>(event)) {
        status = ConnectionStatus::Registered;
    } else if (const auto* joined = std::get_if<event::UserJoined>(&event); joined && same_name(state.server_support.case_mapping, joined->nick, current_nick())) {
        status = ConnectionStatus::Joined;
    }
}

Result<void, ClientError> ClientSession::send_replies(LineReplies replies, std::vector<ClientEvent>& events) {
    // Noted before the QUIT goes: the link ends whether or not it can be written.
    if (replies.nicknames_refused) {
        keep_link_ending(link_ending,
                         LinkEnding{LinkEnding::Cause::NicknamesRefused, std::move(*replies.nicknames_refused)});
    }
    if (replies.welcome_joins) {
        // The joins are noted in the state as asked for before their lines are queued.
        mark_connection_back(state);
        for (JoinRequest& request : *replies.welcome_joins) note_join_request(state, std::move(request));
    }
    for (const Reply& reply : replies.replies) {
        // Each reply becomes wire text before it is sent or queued; a failure returns at once,
        // with earlier immediate replies already written and later ones not sent.
        auto wire = wire_line(reply.line);
        if (!wire) return fail(wire.error());
        switch (reply.lane) {
            case ReplyLane::Immediate:
                if (auto sent = send_line(*wire, events); !sent) return sent;
                break;
            case ReplyLane::UserPace:
                outgoing.push({std::move(*wire)});
                break;
            case ReplyLane::Paced:
                // The reply's give-up time counts max_reply_wait from the session clock at this
                // moment.
                outgoing.push_reply({std::move(*wire)}, clock());
                break;
        }
    }
    // Comes after the LineSent events of this line's immediate replies.
    if (replies.cap_given_up) events.push_back(event::CapNegotiationEnded{std::move(*replies.cap_given_up)});
    return {};
}

}  // namespace velorin::client
