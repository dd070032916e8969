/*
 * Validates the user's commands and turns them into lines on the session's send queue, writing at
 * once those the pace lets go. Each command is checked before anything changes: blank or
 * newline-bearing arguments, malformed join lists and overlong raw lines are refused with an
 * InvalidInput error. Long message and notice texts are split into pieces sized to what the server
 * can relay. Each piece is queued with its echo, which is applied as the line is written. QUIT
 * skips the queue: it drops what waits and is written immediately. Local echoes are skipped when
 * the server acknowledged echo-message, because its own copy comes back as an ordinary line.
 */
#include "client/session.hpp"
#include "client/session_command.hpp"

#include "client/names.hpp"
#include "protocol/outgoing.hpp"
#include "util/overloaded.hpp"
#include "util/text.hpp"

#include <algorithm>

namespace velorin::client {

// Gives one line of text per error, prefixed by its kind, e.g. "invalid input: channel cannot be
// empty".
std::string format_client_error(const ClientError& error) {
    return std::visit(Overloaded{
                          [](const ClientError::Config& e) { return "config error: " + config::format_config_error(e.error); },
                          [](const ClientError::Transport& e) {
                              return "transport error: " + transport::format_transport_error(e.error);
                          },
                          [](const ClientError::InvalidInput& e) { return "invalid input: " + e.message; },
                      },
                      error.value);
}

// Produces the CR LF terminated wire form of a built message. A builder refusal becomes an
// InvalidInput error that carries the builder's own wording, so callers see a single error type.
Result<std::string, ClientError> wire_line(const protocol::OutgoingMessage& message) {
    return protocol::to_wire_line(message).map_error([](protocol::OutgoingError error) {
        return ClientError(ClientError::InvalidInput{protocol::format_outgoing_error(error)});
    });
}

// Tests blankness first, then CR or LF, and names the argument in the message. Later checks, such
// as the key's front() in check_join, rely on a value that passed here being non-empty.
Result<void, ClientError> check_argument(std::string_view value, std::string_view name) {
    if (is_blank(value)) {
        return fail(ClientError(ClientError::InvalidInput{std::string(name) + " cannot be empty"}));
    }
    if (value.find_first_of("\r\n") != std::string_view::npos) {
        return fail(ClientError(ClientError::InvalidInput{std::string(name) + " cannot contain newlines"}));
    }
    return {};
}

// Estimates how many text bytes fit in one relayed PRIVMSG, counting the prefix the server adds
// when relaying. Example: nick "ann", user "bob" and target "#c" with no action give prefix 11 +
// relayed_host_allowance, command 12 and wrapper 0. The budget is therefore 510 − 23 −
// relayed_host_allowance.
std::size_t message_text_budget(std::string_view nick, std::string_view user, std::string_view target,
                                bool action) {
    constexpr std::size_t line_bytes = 512 - 2;  // CR LF
    // ":" nick "!" "~" user "@" host " ": servers may mark an unverified user name with "~".
    const std::size_t prefix = 1 + nick.size() + 2 + user.size() + 1 + relayed_host_allowance + 1;
    // "PRIVMSG " plus the target plus " :", which is the space and colon opening the trailing
    // parameter.
    const std::size_t command = std::string_view("PRIVMSG ").size() + target.size() + 2;
    // The \x01 delimiters plus "ACTION " come to 9 bytes, and they are counted only for actions.
    const std::size_t wrapper = action ? std::string_view("\x01" "ACTION \x01").size() : 0;
    // A target so long that less than this fits is refused by the server anyway.
    constexpr std::size_t least = 64;
    const std::size_t used = prefix + command + wrapper;
    // When the overhead leaves less than 64 bytes, 64 is returned anyway. Example: used 460 gives
    // 460 + 64 = 524 > 510, so 64. Used 400 gives 110.
    return used + least > line_bytes ? least : line_bytes - used;
}

// The pieces are views into `text`, so the caller's text must outlive them. Every piece but the
// last is at most `budget` bytes, and pieces rejoined in order give back the text exactly.
std::vector<std::string_view> split_message_text(std::string_view text, std::size_t budget) {
    // UTF-8 continuation bytes have the form 10xxxxxx. A cut placed before one would split a
    // character.
    const auto continues_character = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    budget = std::max<std::size_t>(budget, 4);  // room for any UTF-8 character
    std::vector<std::string_view> pieces;
    while (text.size() > budget) {
        std::size_t cut = 0;
        // Finds the last space among the first `budget` bytes, so the piece ending after it stays
        // within budget.
        const std::size_t space = text.rfind(' ', budget - 1);
        // A space is used only if it lies in the last fifth of the budget, so pieces are not left
        // short. Example: with budget 100, a space at index 85 cuts at 86 and the space ends the
        // first piece. A space at 50 is ignored and the text is cut at 100 instead.
        if (space != std::string_view::npos && space >= budget - budget / 5) {
            cut = space + 1;
        } else {
            cut = budget;
            while (cut > 0 && continues_character(text[cut])) --cut;
            if (cut == 0) cut = budget;  // not UTF-8 at all: cut where the budget ends
        }
        pieces.push_back(text.substr(0, cut));
        text.remove_prefix(cut);
    }
    // The remainder is always added, so the result is never empty: an empty text yields one empty
    // piece.
    pieces.push_back(text);
    return pieces;
}

namespace {

// Checks each (value, name) pair in order; the first failure wins.
Result<void, ClientError> check_all(std::initializer_list<std::pair<std::string_view, std::string_view>> arguments) {
    for (const auto& [value, name] : arguments) {
        if (auto checked = check_argument(value, name); !checked) {
            return checked;
        }
    }
    return {};
}

// Checks run in order: blank or newline, then length over max_raw_line_bytes, then any line break
// or NUL.
Result<void, ClientError> check_raw_line(std::string_view line) {
    if (auto checked = check_argument(line, "raw line"); !checked) {
        return checked;
    }
    if (line.size() > max_raw_line_bytes) {
        return fail(ClientError(ClientError::InvalidInput{"raw line too long"}));
    }
    // Sent as typed, past the message builder: its check is made here.
    if (has_line_break_or_nul(line)) {
        return fail(ClientError(
            ClientError::InvalidInput{protocol::format_outgoing_error(protocol::OutgoingError::LineBreakOrNul)}));
    }
    return {};
}

Result<void, ClientError> invalid(std::string text) {
    return fail(ClientError(ClientError::InvalidInput{std::move(text)}));
}

// Channels and keys travel as comma lists in one parameter: a space or a
// comma in either would make other channels or keys of it.
Result<void, ClientError> check_join(const std::vector<JoinRequest>& channels) {
    // An empty list is routed through check_argument with an empty value, so it reports "channel
    // cannot be empty" like a blank channel does.
    if (channels.empty()) return check_argument("", "channel");
    for (const JoinRequest& request : channels) {
        if (auto checked = check_argument(request.channel, "channel"); !checked) return checked;
        if (request.channel.find_first_of(" ,") != std::string::npos) {
            return invalid("channel cannot contain spaces or commas");
        }
        if (request.key) {
            if (auto checked = check_argument(*request.key, "key"); !checked) return checked;
            // front() is safe because check_argument has already refused a blank key.
            if (request.key->find_first_of(" ,") != std::string::npos || request.key->front() == ':') {
                return invalid("key cannot contain spaces or commas or begin with a colon");
            }
        }
        // "JOIN " channel " " key CR LF
        const std::size_t alone = 5 + request.channel.size() + (request.key ? 1 + request.key->size() : 0) + 2;
        // The 5 is "JOIN " and the 2 is CR LF, plus a space and the key when there is one.
        // Example: a 505-byte channel with no key makes exactly 512 and passes, while 506 bytes is
        // refused.
        if (alone > 512) return invalid("channel too long");
    }
    return {};
}

}  // namespace

// Only List and Disconnect carry nothing to check. Every other branch checks its required fields
// in order and its optional ones only when present.
Result<void, ClientError> check_command(const SessionCommand& command) {
    using Checked = Result<void, ClientError>;
    return std::visit(
        Overloaded{
            [](const SessionCommand::ChannelMessage& c) -> Checked {
                return check_all({{c.channel, "channel"}, {c.text, "message"}});
            },
            [](const SessionCommand::PrivateMessage& c) -> Checked {
                return check_all({{c.target, "target"}, {c.text, "private message"}});
            },
            [](const SessionCommand::Action& c) -> Checked {
                return check_all({{c.target, "target"}, {c.text, "action"}});
            },
            [](const SessionCommand::Join& c) -> Checked { return check_join(c.channels); },
            [](const SessionCommand::Part& c) -> Checked {
                if (auto checked = check_argument(c.channel, "channel"); !checked) {
                    return checked;
                }
                return c.reason ? check_argument(*c.reason, "part reason") : Checked{};
            },
            [](const SessionCommand::Raw& c) -> Checked { return check_raw_line(c.line); },
            [](const SessionCommand::Quit& c) -> Checked { return check_argument(c.reason, "quit reason"); },
            [](const SessionCommand::List&) -> Checked { return {}; },
            [](const SessionCommand::Topic& c) -> Checked {
                if (auto checked = check_argument(c.channel, "channel"); !checked) {
                    return checked;
                }
                return c.text ? check_argument(*c.text, "topic") : Checked{};
            },
            [](const SessionCommand::Kick& c) -> Checked {
                if (auto checked = check_all({{c.channel, "channel"}, {c.nick, "nick"}}); !checked) {
                    return checked;
                }
                return c.reason ? check_argument(*c.reason, "kick reason") : Checked{};
            },
            [](const SessionCommand::Away& c) -> Checked {
                return c.text ? check_argument(*c.text, "away message") : Checked{};
            },
            [](const SessionCommand::Notice& c) -> Checked {
                return check_all({{c.target, "target"}, {c.text, "notice"}});
            },
            [](const SessionCommand::Kill& c) -> Checked {
                return check_all({{c.nick, "nick"}, {c.reason, "kill reason"}});
            },
            [](const SessionCommand::Wallops& c) -> Checked { return check_argument(c.text, "wallops message"); },
            [](const SessionCommand::Disconnect&) -> Checked { return {}; },
        },
        command.value);
}

// The whole command is checked first, so a refused command neither queues a line nor touches the
// state.
Result<std::vector<ClientEvent>, ClientError> ClientSession::execute_command(const SessionCommand& command) {
    using Events = Result<std::vector<ClientEvent>, ClientError>;
    if (auto checked = check_command(command); !checked) {
        return fail(checked.error());
    }
    std::vector<ClientEvent> events;
    // The user's lines wait their turn; what may go now is written before returning.
    auto send = [&](const protocol::OutgoingMessage& line) -> Result<void, ClientError> {
        auto wire = wire_line(line);
        if (!wire) return fail(wire.error());
        outgoing.push({std::move(*wire)});
        return send_due(events);
    };
    // Every line-sending command ends the same way: its events, or why it could not go.
    auto sent_or_failed = [&](Result<void, ClientError> sent) -> Events {
        if (!sent) return fail(sent.error());
        return std::move(events);
    };

    return std::visit(
        Overloaded{
            [&](const SessionCommand::ChannelMessage& c) -> Events {
                return sent_or_failed(send_text(c.channel, c.text, false, true, events));
            },
            [&](const SessionCommand::PrivateMessage& c) -> Events {
                // "/msg #chan" writes to the channel: a channel is never a private
                // conversation. To one the user is not in nothing is shown as
                // sent: the server's answer tells where the user is.
                const bool to_channel = is_channel_name(c.target);
                // Only a channel the state already holds gets a local echo. A private target is
                // always echoed.
                const bool echo = !to_channel || find_channel(state, c.target) != nullptr;
                return sent_or_failed(send_text(c.target, c.text, false, to_channel, events, echo));
            },
            [&](const SessionCommand::Action& c) -> Events {
                return sent_or_failed(send_text(c.target, c.text, true, is_channel_name(c.target), events));
            },
            [&](const SessionCommand::Join& c) -> Events {
                std::vector<JoinRequest> requests;
                // Each request passes through with_known_key before its lines are built, and the
                // adjusted requests are what get noted below.
                for (const JoinRequest& request : c.channels) requests.push_back(with_known_key(state, request));
                // Every line is built before any is noted or leaves: a refused one sends none.
                std::vector<std::string> wires;
                for (const auto& line : build_join_lines(requests)) {
                    auto wire = wire_line(line);
                    if (!wire) return fail(wire.error());
                    wires.push_back(std::move(*wire));
                }
                // State is noted only after every line was built successfully, so a refused line
                // leaves the state and the queue untouched.
                for (JoinRequest& request : requests) note_join_request(state, std::move(request));
                for (std::string& wire : wires) outgoing.push({std::move(wire)});
                return sent_or_failed(send_due(events));
            },
            [&](const SessionCommand::Part& c) -> Events {
                // A channel the user is not in, with no JOIN on its way on
                // this connection, is only forgotten: the server has nothing to end.
                const ChannelState* known = find_channel(state, c.channel);
                // A JOIN counts as on its way only once the welcome has been received.
                const bool join_on_its_way =
                    reply_state.welcome_received && join_asked(state, c.channel);
                // A channel the state does not hold at all (known is null) still gets a PART,
                // because the server may hold the user there.
                if (known && !known->joined && !join_on_its_way) {
                    forget_channel(state, c.channel);
                    return events;
                }
                return sent_or_failed(send(protocol::build_part(c.channel, c.reason)));
            },
            [&](const SessionCommand::Raw& c) -> Events { return send_raw_line(c.line); },
            [&](const SessionCommand::Quit& c) -> Events { return quit(c.reason); },
            [&](const SessionCommand::List&) -> Events {
                return sent_or_failed(send(protocol::new_outgoing_message("LIST")));
            },
            [&](const SessionCommand::Topic& c) -> Events {
                return sent_or_failed(send(protocol::build_topic(c.channel, c.text)));
            },
            [&](const SessionCommand::Kick& c) -> Events {
                return sent_or_failed(send(protocol::build_kick(c.channel, c.nick, c.reason)));
            },
            [&](const SessionCommand::Away& c) -> Events {
                return sent_or_failed(send(protocol::build_away(c.text)));
            },
            [&](const SessionCommand::Notice& c) -> Events {
                return sent_or_failed(send_notice(c.target, c.text, events));
            },
            [&](const SessionCommand::Kill& c) -> Events {
                return sent_or_failed(send(protocol::build_kill(c.nick, c.reason)));
            },
            [&](const SessionCommand::Wallops& c) -> Events {
                return sent_or_failed(send(protocol::build_wallops(c.text)));
            },
            [&](const SessionCommand::Disconnect&) -> Events {
                // The worker ends the connection itself; doing nothing here must not look like success.
                return fail(ClientError(ClientError::InvalidInput{"disconnect is not a session command"}));
            },
        },
        command.value);
}

// The reason is checked and the QUIT built before anything changes, so a refused reason leaves the
// status and the queue as they were.
Result<std::vector<ClientEvent>, ClientError> ClientSession::quit(std::string_view reason) {
    if (auto checked = check_argument(reason, "quit reason"); !checked) {
        return fail(checked.error());
    }
    auto wire = wire_line(protocol::build_quit(std::string(reason)));
    if (!wire) {
        return fail(wire.error());
    }
    // The status is set before the write and stays Disconnecting even if the write fails.
    status = ConnectionStatus::Disconnecting;
    // The connection ends: what waits would never go, and the QUIT does not wait for it.
    outgoing.drop_waiting();
    std::vector<ClientEvent> events;
    if (auto sent = send_line(*wire, events); !sent) {
        return fail(sent.error());
    }
    return events;
}

// The line does not pass through the message builder: its checks are made in check_raw_line, and
// CR LF is appended here. Raw lines are queued without an echo.
Result<std::vector<ClientEvent>, ClientError> ClientSession::send_raw_line(std::string_view line) {
    if (auto checked = check_raw_line(line); !checked) {
        return fail(checked.error());
    }
    std::vector<ClientEvent> events;
    outgoing.push({std::string(line) + "\r\n"});
    if (auto sent = send_due(events); !sent) {
        return fail(sent.error());
    }
    return events;
}

// All pieces are built before any is queued, so a builder refusal queues none of the text. The
// budget uses the current nickname and the configured username.
Result<void, ClientError> ClientSession::send_text(std::string_view target, std::string_view text, bool action,
                                                  bool to_channel, std::vector<ClientEvent>& events, bool echo) {
    // The server cuts what it relays at 512 bytes: a long text goes out as
    // several lines, each echoed when it is written.
    const std::size_t budget = message_text_budget(current_nick(), network.identity.username, target, action);
    std::vector<QueuedLine> lines;
    for (std::string_view piece : split_message_text(text, budget)) {
        auto line = action ? protocol::build_action(std::string(target), piece)
                           : protocol::build_privmsg(std::string(target), std::string(piece));
        auto wire = wire_line(line);
        if (!wire) return fail(wire.error());
        QueuedLine queued{std::move(*wire)};
        // The echo records the piece itself, not the whole text, so each written line shows
        // exactly what it carried.
        if (echo) queued.echo = QueuedLine::Echo{std::string(target), std::string(piece), action, to_channel};
        lines.push_back(std::move(queued));
    }
    for (QueuedLine& line : lines) outgoing.push(std::move(line));
    return send_due(events);
}

// Every notice piece carries an echo, because there is no echo switch as there is for messages.
Result<void, ClientError> ClientSession::send_notice(std::string_view target, std::string_view text,
                                                    std::vector<ClientEvent>& events) {
    // "NOTICE " is one byte shorter than "PRIVMSG ", so a message's budget holds.
    const std::size_t budget = message_text_budget(current_nick(), network.identity.username, target, false);
    std::vector<QueuedLine> lines;
    for (std::string_view piece : split_message_text(text, budget)) {
        auto wire = wire_line(protocol::build_notice(std::string(target), std::string(piece)));
        if (!wire) return fail(wire.error());
        lines.push_back(
            {std::move(*wire), QueuedLine::Echo{std::string(target), std::string(piece), false, is_channel_name(target), true}});
    }
    for (QueuedLine& line : lines) outgoing.push(std::move(line));
    return send_due(events);
}

void ClientSession::echo_notice(std::string_view target, std::string_view text, std::vector<ClientEvent>& events) {
    // With echo-message acknowledged the server sends back its own copy, and echoing here too
    // would show the notice twice.
    if (reply_state.cap.is_acknowledged("echo-message")) {
        return;
    }
    // The sender is the nickname at the moment of writing, which can differ from the one used when
    // the text was split.
    std::string sender = current_nick();
    // The kind of target is decided by its name. A channel record is created if the state lacks
    // one, while other targets go to the private conversation with that target.
    if (is_channel_name(target)) {
        get_or_create_channel(state, target)
            .push_channel_message(sender, std::string(text), true, false, LineKind::Own, std::nullopt);
        events.push_back(event::ChannelNotice{std::string(target), std::move(sender), std::string(text)});
    } else {
        push_private_message(state, target, sender, std::string(text), true, false, LineKind::Own, std::nullopt);
        events.push_back(event::PrivateNotice{std::move(sender), std::string(text), std::string(target)});
    }
}

void ClientSession::echo_channel_message(std::string_view channel, std::string_view text, bool action,
                                         std::vector<ClientEvent>& events) {
    // With echo-message the server's own copy arrives as an ordinary line.
    if (reply_state.cap.is_acknowledged("echo-message")) {
        return;
    }
    std::string sender = current_nick();
    // Records the line in the channel's buffer as the user's own, then reports it as an action or
    // as a plain message.
    push_channel_message(state, channel, sender, std::string(text), false, action, LineKind::Own, std::nullopt);
    if (action) {
        events.push_back(event::ChannelAction{std::string(channel), std::move(sender), std::string(text)});
    } else {
        events.push_back(event::ChannelMessage{std::string(channel), std::move(sender), std::string(text)});
    }
}

void ClientSession::echo_private_message(std::string_view target, std::string_view text, bool action,
                                         std::vector<ClientEvent>& events) {
    // Skipped for the same reason as the other echoes: the server's copy will arrive as an
    // ordinary line.
    if (reply_state.cap.is_acknowledged("echo-message")) {
        return;
    }
    std::string sender = current_nick();
    // Stored under the target, so the user's side of the conversation appears alongside the other
    // party's lines.
    push_private_message(state, target, sender, std::string(text), false, action, LineKind::Own, std::nullopt);
    if (action) {
        events.push_back(event::PrivateAction{std::move(sender), std::string(text), std::string(target)});
    } else {
        events.push_back(event::PrivateMessage{std::move(sender), std::string(text), std::string(target)});
    }
}

}  // namespace velorin::client
