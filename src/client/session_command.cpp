#include "client/session.hpp"
#include "client/session_command.hpp"

#include "protocol/outgoing.hpp"
#include "util/overloaded.hpp"
#include "util/text.hpp"

namespace velorin::client {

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

Result<void, ClientError> check_argument(std::string_view value, std::string_view name) {
    if (is_blank(value)) {
        return fail(ClientError(ClientError::InvalidInput{std::string(name) + " cannot be empty"}));
    }
    if (value.find_first_of("\r\n") != std::string_view::npos) {
        return fail(ClientError(ClientError::InvalidInput{std::string(name) + " cannot contain newlines"}));
    }
    return {};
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

}  // namespace

Result<std::vector<ClientEvent>, ClientError> ClientSession::execute_command(const SessionCommand& command) {
    using Events = Result<std::vector<ClientEvent>, ClientError>;
    std::vector<ClientEvent> events;
    auto send = [&](const protocol::OutgoingMessage& line) { return send_line(protocol::to_wire_line(line), events); };

    return std::visit(
        Overloaded{
            [&](const SessionCommand::ChannelMessage& c) -> Events {
                if (auto checked = check_all({{c.channel, "channel"}, {c.text, "message"}}); !checked) {
                    return fail(checked.error());
                }
                if (auto sent = send(protocol::build_privmsg(c.channel, c.text)); !sent) {
                    return fail(sent.error());
                }
                echo_channel_message(c.channel, c.text, false, events);
                return events;
            },
            [&](const SessionCommand::PrivateMessage& c) -> Events {
                if (auto checked = check_all({{c.target, "target"}, {c.text, "private message"}}); !checked) {
                    return fail(checked.error());
                }
                if (auto sent = send(protocol::build_privmsg(c.target, c.text)); !sent) {
                    return fail(sent.error());
                }
                echo_private_message(c.target, c.text, false, events);
                return events;
            },
            [&](const SessionCommand::Action& c) -> Events {
                if (auto checked = check_all({{c.target, "target"}, {c.text, "action"}}); !checked) {
                    return fail(checked.error());
                }
                if (auto sent = send(protocol::build_action(c.target, c.text)); !sent) {
                    return fail(sent.error());
                }
                if (c.target.starts_with('#')) {
                    echo_channel_message(c.target, c.text, true, events);
                } else {
                    echo_private_message(c.target, c.text, true, events);
                }
                return events;
            },
            [&](const SessionCommand::Join& c) -> Events {
                if (auto checked = check_argument(c.channel, "channel"); !checked) {
                    return fail(checked.error());
                }
                if (auto sent = send(protocol::new_outgoing_message("JOIN").push_param(c.channel)); !sent) {
                    return fail(sent.error());
                }
                return events;
            },
            [&](const SessionCommand::Part& c) -> Events {
                if (auto checked = check_argument(c.channel, "channel"); !checked) {
                    return fail(checked.error());
                }
                if (c.reason) {
                    if (auto checked = check_argument(*c.reason, "part reason"); !checked) {
                        return fail(checked.error());
                    }
                }
                if (auto sent = send(protocol::build_part(c.channel, c.reason)); !sent) {
                    return fail(sent.error());
                }
                return events;
            },
            [&](const SessionCommand::Raw& c) -> Events { return send_raw_line(c.line); },
            [&](const SessionCommand::Quit& c) -> Events { return quit(c.reason); },
            [&](const SessionCommand::List&) -> Events {
                if (auto sent = send(protocol::new_outgoing_message("LIST")); !sent) {
                    return fail(sent.error());
                }
                return events;
            },
            [&](const SessionCommand::Disconnect&) -> Events {
                // The worker ends the connection itself; doing nothing here must not look like success.
                return fail(ClientError(ClientError::InvalidInput{"disconnect is not a session command"}));
            },
        },
        command.value);
}

Result<std::vector<ClientEvent>, ClientError> ClientSession::quit(std::string_view reason) {
    if (auto checked = check_argument(reason, "quit reason"); !checked) {
        return fail(checked.error());
    }
    status = ConnectionStatus::Disconnecting;
    std::vector<ClientEvent> events;
    if (auto sent = send_line(protocol::to_wire_line(protocol::build_quit(std::string(reason))), events); !sent) {
        return fail(sent.error());
    }
    return events;
}

Result<std::vector<ClientEvent>, ClientError> ClientSession::send_raw_line(std::string_view line) {
    if (auto checked = check_argument(line, "raw line"); !checked) {
        return fail(checked.error());
    }
    if (line.size() > max_raw_line_bytes) {
        return fail(ClientError(ClientError::InvalidInput{"raw line too long"}));
    }
    std::vector<ClientEvent> events;
    if (auto sent = send_line(std::string(line) + "\r\n", events); !sent) {
        return fail(sent.error());
    }
    return events;
}

void ClientSession::echo_channel_message(std::string_view channel, std::string_view text, bool action,
                                         std::vector<ClientEvent>& events) {
    // With echo-message the server's own copy arrives as an ordinary line.
    if (cap.is_acknowledged("echo-message")) {
        return;
    }
    std::string sender = current_nick();
    get_or_create_channel(state, channel)
        .push_channel_message(sender, std::string(text), false, action, LineKind::Own, std::nullopt);
    if (action) {
        events.push_back(event::ChannelAction{std::string(channel), std::move(sender), std::string(text)});
    } else {
        events.push_back(event::ChannelMessage{std::string(channel), std::move(sender), std::string(text)});
    }
}

void ClientSession::echo_private_message(std::string_view target, std::string_view text, bool action,
                                         std::vector<ClientEvent>& events) {
    if (cap.is_acknowledged("echo-message")) {
        return;
    }
    std::string sender = current_nick();
    push_private_message(state, target, sender, std::string(text), false, action, LineKind::Own, std::nullopt);
    if (action) {
        events.push_back(event::PrivateAction{std::move(sender), std::string(text), std::string(target)});
    } else {
        events.push_back(event::PrivateMessage{std::move(sender), std::string(text), std::string(target)});
    }
}

}  // namespace velorin::client
