#include "bin/gui/network_actions.hpp"

#include "bin/gui/boot.hpp"
#include "bin/gui/buffers.hpp"
#include "bin/gui/completion.hpp"
#include "bin/gui/interface_actions.hpp"
#include "bin/gui/notices.hpp"
#include "client/names.hpp"
#include "commands/input.hpp"
#include "config/store.hpp"
#include "config/validate.hpp"
#include "util/overloaded.hpp"
#include "util/text.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

namespace velorin::gui {

namespace {

using client::SessionCommand;

// What /help lists: every command the input line knows.
constexpr std::string_view input_commands =
    "/join /part /msg /me /notice /topic /kick /away /whois /list /wallops /kill /raw /quit /help";

// Line counts survive the history's 1000-line trim, so a long conversation
// still reopens when new lines arrive.
std::uint64_t private_line_count(const AppState& state, std::string_view nick) {
    const client::PrivateConversation* chat = client::find_private(state.snapshot, nick);
    return chat ? chat->total_lines : 0;
}

void activate(AppState& state, BufferKey key) {
    state.pending_close.reset();
    state.buffers.clear_activity(key);
    state.active_buffer = std::move(key);
}

// One buffer under any spelling of its name.
bool is_active(const AppState& state, const BufferKey& key) {
    return state.active_buffer && state.active_buffer->kind == key.kind &&
           client::same_name(state.snapshot.case_mapping, state.active_buffer->name, key.name);
}

void leave_channel(AppState& state, const std::string& name) {
    state.buffers.leave_asked(name);
    if (is_active(state, BufferKey::channel(name))) {
        state.active_buffer.reset();
        state.pending_close.reset();
        choose_fallback_buffer(state);
    }
}

void close_channel(AppState& state, Effects& effects, const BufferKey& given) {
    const std::string name = client::normalize_channel(given.name);
    const BufferKey key = BufferKey::channel(name);
    if (state.ui.confirm_close && state.pending_close != key) {
        state.pending_close = key;
        push_log_line(state, "pulsa la X otra vez para confirmar cierre del canal");
        return;
    }
    state.pending_close.reset();
    leave_channel(state, name);
    if (!send_session_command(state, effects, SessionCommand::Part{name, std::nullopt})) {
        // Still hidden while the snapshot lists it.
        state.buffers.leave_not_sent(name);
    }
}

void close_private(AppState& state, const BufferKey& key) {
    state.buffers.close_private(key.name, private_line_count(state, key.name));
    state.pending_close.reset();
    if (is_active(state, key)) {
        state.active_buffer.reset();
        choose_fallback_buffer(state);
    }
}

bool part_from_input(AppState& state, Effects& effects, const commands::Part& part) {
    std::string channel;
    if (part.channel) {
        channel = client::normalize_channel(*part.channel);
    } else if (state.active_buffer && state.active_buffer->kind == BufferKind::Channel) {
        channel = state.active_buffer->name;
    } else {
        push_log_line(state, "no hay canal activo para /part");
        return false;
    }
    if (!send_session_command(state, effects, SessionCommand::Part{channel, part.reason})) {
        return false;
    }
    leave_channel(state, channel);
    return true;
}

// A channel the snapshot lists but the user is not in (kicked, or lost with
// the link) takes no text: the composer says why, and the line stays.
bool refused_outside(AppState& state, const BufferKey& key) {
    if (key.kind != BufferKind::Channel) return false;
    const client::ChannelState* channel = client::find_channel(state.snapshot, key.name);
    if (!channel || channel->joined) return false;
    push_log_line(state, "no estás en " + key.name);
    return true;
}

bool say(AppState& state, Effects& effects, std::string text) {
    if (!state.active_buffer) {
        push_log_line(state, "no hay buffer activo");
        return false;
    }
    const BufferKey& key = *state.active_buffer;
    if (refused_outside(state, key)) return false;
    if (key.kind == BufferKind::Channel) {
        return send_session_command(state, effects, SessionCommand::ChannelMessage{key.name, std::move(text)});
    }
    return send_session_command(state, effects, SessionCommand::PrivateMessage{key.name, std::move(text)});
}

bool act(AppState& state, Effects& effects, std::string text) {
    if (!state.active_buffer) {
        push_log_line(state, "no hay buffer activo");
        return false;
    }
    if (refused_outside(state, *state.active_buffer)) return false;
    return send_session_command(state, effects, SessionCommand::Action{state.active_buffer->name, std::move(text)});
}

// The channel a command names, else the active channel; without either the
// command is refused with a log line.
std::optional<std::string> command_channel(AppState& state, const std::optional<std::string>& given,
                                           std::string_view command) {
    if (given) {
        return client::normalize_channel(*given);
    }
    if (state.active_buffer && state.active_buffer->kind == BufferKind::Channel) {
        return state.active_buffer->name;
    }
    push_log_line(state, concat({"no hay canal activo para ", command}));
    return std::nullopt;
}

bool topic_from_input(AppState& state, Effects& effects, commands::Topic& topic) {
    std::optional<std::string> channel = command_channel(state, topic.channel, "/topic");
    if (!channel) {
        return false;
    }
    return send_session_command(state, effects, SessionCommand::Topic{std::move(*channel), std::move(topic.text)});
}

bool kick_from_input(AppState& state, Effects& effects, commands::Kick& kick) {
    if (kick.nick.empty()) {
        push_log_line(state, "falta el nick para /kick");
        return false;
    }
    std::optional<std::string> channel = command_channel(state, kick.channel, "/kick");
    if (!channel) {
        return false;
    }
    SessionCommand::Kick command{std::move(*channel), std::move(kick.nick), std::move(kick.reason)};
    return send_session_command(state, effects, std::move(command));
}

// The lines of a text, less their trailing white space, blank ones left out.
std::vector<std::string_view> non_blank_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        std::string_view line = trim_end(text.substr(0, end));
        if (!is_blank(line)) lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// A text of several lines (a paste, most likely) is said line by line to the
// shown buffer, as text: a line that starts with "/" runs nothing here.
bool say_lines(AppState& state, Effects& effects, std::string_view text) {
    const std::vector<std::string_view> lines = non_blank_lines(text);
    if (lines.size() > pasted_lines_max) {
        state.composer_notice = ComposerNotice{ComposerNotice::Kind::TooManyLines, lines.size()};
        push_log_line(state, concat({"texto de ", std::to_string(lines.size()), " líneas sin enviar: como mucho ",
                                     std::to_string(pasted_lines_max), " de una vez"}));
        return false;
    }
    // Only the first can fail (no buffer, no session); the rest go the same way.
    for (std::string_view line : lines) {
        if (!say(state, effects, std::string(line))) return false;
    }
    return true;
}

// Carries out one parsed input line; true when the line is done with.
bool run_input_command(AppState& state, Effects& effects, commands::InputCommand command) {
    return std::visit(
        Overloaded{
            [&](commands::Empty&) { return false; },
            [&](commands::Help&) {
                push_log_line(state, std::string(input_commands));
                return true;
            },
            [&](commands::Quit& c) { return send_session_command(state, effects, SessionCommand::Quit{std::move(c.reason)}); },
            [&](commands::Join& c) {
                std::vector<client::JoinRequest> requests;
                for (std::size_t i = 0; i < c.channels.size(); ++i) {
                    client::JoinRequest request{std::move(c.channels[i])};
                    if (i < c.keys.size() && !c.keys[i].empty()) request.key = std::move(c.keys[i]);
                    requests.push_back(std::move(request));
                }
                return join_channels(state, effects, std::move(requests));
            },
            [&](commands::Part& c) { return part_from_input(state, effects, c); },
            [&](commands::Msg& c) {
                // A channel is never a private conversation: its lines (and the server's refusal) go to the channel.
                if (!client::is_channel_name(c.target)) open_private(state, c.target);
                return send_session_command(state, effects,
                                            SessionCommand::PrivateMessage{std::move(c.target), std::move(c.text)});
            },
            [&](commands::Whois& c) { return send_session_command(state, effects, SessionCommand::Raw{"WHOIS " + c.nick}); },
            [&](commands::Raw& c) {
                if (is_blank(c.line)) {
                    return false;
                }
                return send_session_command(state, effects, SessionCommand::Raw{std::move(c.line)});
            },
            [&](commands::Say& c) { return say(state, effects, std::move(c.text)); },
            [&](commands::Me& c) { return act(state, effects, std::move(c.text)); },
            [&](commands::List&) {
                state.channel_list_open = true;
                return send_session_command(state, effects, SessionCommand::List{});
            },
            [&](commands::Topic& c) { return topic_from_input(state, effects, c); },
            [&](commands::Kick& c) { return kick_from_input(state, effects, c); },
            [&](commands::Away& c) { return send_session_command(state, effects, SessionCommand::Away{std::move(c.text)}); },
            [&](commands::Notice& c) {
                return send_session_command(state, effects, SessionCommand::Notice{std::move(c.target), std::move(c.text)});
            },
            [&](commands::Wallops& c) {
                return send_session_command(state, effects, SessionCommand::Wallops{std::move(c.text)});
            },
            [&](commands::Kill& c) {
                return send_session_command(state, effects, SessionCommand::Kill{std::move(c.nick), std::move(c.reason)});
            },
        },
        command);
}

void remember_input(AppState& state, std::string line) {
    auto& history = state.input_history;
    if (history.empty() || history.back() != line) {
        history.push_back(std::move(line));
    }
    if (history.size() > input_history_cap) {
        history.erase(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(history.size() - input_history_cap));
    }
}

void reset_connection_state(AppState& state) {
    state.snapshot = client::StateSnapshot{};
    state.pending_close.reset();
    state.buffers.clear();
    reset_completion(state);
}

// Connect to the network the buffers came from: they stay, with their
// histories and counters, and the break is marked in each as a lost link
// is. The worker starts from the snapshot returned, so it joins again the
// channels the user was in and writes the line of the return.
client::StateSnapshot carry_on_connection_state(AppState& state) {
    client::ClientState kept = client::state_from_snapshot(state.snapshot);
    client::mark_connection_lost(kept, state.last_end_reason);
    state.snapshot = client::build_snapshot(kept);
    state.pending_close.reset();
    reset_completion(state);
    return state.snapshot;
}

// Whether the command must reach the server at once. A join or a part the
// worker keeps for the next connection itself, a quit ends it, and /help is
// the window's own.
bool needs_server(const commands::InputCommand& command) {
    return !std::holds_alternative<commands::Empty>(command) && !std::holds_alternative<commands::Help>(command) &&
           !std::holds_alternative<commands::Join>(command) && !std::holds_alternative<commands::Part>(command) &&
           !std::holds_alternative<commands::Quit>(command);
}

// Without a connection a line is not handed on to be lost: it stays in the
// composer, which says why, and goes with Enter once connected. Without a
// worker nothing can be sent at all (bar /help).
bool held_without_connection(AppState& state, const commands::InputCommand* command) {
    if (state.link_state == LinkState::Connected && state.worker_running) return false;
    const bool local = command && (std::holds_alternative<commands::Empty>(*command) ||
                                   std::holds_alternative<commands::Help>(*command));
    if (local) return false;
    if (!state.worker_running) {
        push_log_line(state, "no hay sesión activa");
    } else if (command && !needs_server(*command)) {
        return false;
    } else {
        push_log_line(state, state.link_state == LinkState::Reconnecting ? "esperando reconexión" : "esperando conexión");
    }
    state.composer_notice = ComposerNotice{ComposerNotice::Kind::NotConnected};
    return true;
}

}  // namespace

bool send_session_command(AppState& state, Effects& effects, client::SessionCommand command) {
    if (!state.worker_running) {
        push_log_line(state, "no hay sesión activa");
        return false;
    }
    // The session would refuse it: say so now, and the line stays unsent.
    if (auto checked = client::check_command(command); !checked) {
        push_log_line(state, client::format_client_error(checked.error()));
        return false;
    }
    effects.push_back(Effect::SendCommand{std::move(command)});
    return true;
}

bool join_channel(AppState& state, Effects& effects, std::string typed) {
    const auto [channels, keys] = split_first_word(trim(typed));
    return join_channels(state, effects, client::parse_join_list(channels, trim(keys)));
}

bool join_channels(AppState& state, Effects& effects, std::vector<client::JoinRequest> requests) {
    std::optional<std::string> first;
    std::vector<client::JoinRequest> wanted;
    for (client::JoinRequest& request : requests) {
        std::string name = client::normalize_channel(request.channel);
        if (name.empty()) continue;
        state.buffers.reopen_channel(name);
        const client::ChannelState* listed = client::find_channel(state.snapshot, name);
        // Under the listed spelling, which the session knows it by.
        if (listed) name = listed->name;
        if (!first) first = name;
        // Joined, or on its way: only selected.
        const std::optional<ChannelStanding> standing = state.buffers.standing(state.snapshot, name);
        if (standing == ChannelStanding::Joined || standing == ChannelStanding::Joining) continue;
        if (std::ranges::any_of(wanted, [&](const client::JoinRequest& w) {
                return client::same_name(state.snapshot.case_mapping, w.channel, name);
            })) {
            continue;
        }
        wanted.push_back(client::JoinRequest{std::move(name), std::move(request.key)});
    }
    if (!first) {
        return false;
    }
    if (!wanted.empty()) {
        std::vector<std::string> names;
        names.reserve(wanted.size());
        for (const client::JoinRequest& request : wanted) names.push_back(request.channel);
        if (!send_session_command(state, effects, SessionCommand::Join{std::move(wanted)})) {
            return false;
        }
        for (const std::string& name : names) state.buffers.join_asked(name);
    }
    BufferKey key = BufferKey::channel(std::move(*first));
    activate(state, state.buffers.find(state.snapshot, key).value_or(std::move(key)));
    return true;
}

void open_private(AppState& state, std::string nick) {
    if (is_blank(nick)) {
        return;
    }
    state.buffers.open_private(nick);
    BufferKey key = BufferKey::private_chat(std::move(nick));
    activate(state, state.buffers.find(state.snapshot, key).value_or(std::move(key)));
}

void connect(AppState& state, Effects& effects) {
    if (state.worker_running || !state.selected_network || is_blank(state.nickname_input)) {
        return;
    }
    if (!state.config) {
        push_log_line(state, "configuración no disponible");
        return;
    }
    const config::NetworkConfig* stored = find_network(state, *state.selected_network);
    if (!stored) {
        push_log_line(state, "red no encontrada: " + *state.selected_network);
        return;
    }
    config::NetworkConfig network = *stored;
    const std::string nick(trim(state.nickname_input));
    network.identity.nickname = nick;
    network.identity.username = nick;
    if (auto valid = config::validate(network); !valid) {
        push_log_line(state, config::format_config_error(valid.error()));
        return;
    }

    state.config->set_active_network(network.name);
    state.config->replace_identity(network.name, network.identity);
    // A failed save is shown, and the connection starts all the same.
    (void)save_config(state, effects);

    state.link_state = LinkState::Connecting;
    std::optional<client::StateSnapshot> resume;
    if (state.buffers_network == network.name) {
        resume = carry_on_connection_state(state);
    } else {
        reset_connection_state(state);
        state.active_buffer.reset();
    }
    state.buffers_network = network.name;
    for (const auto& entry : network.auto_join) {
        // An entry may name several channels, with keys, as JOIN does.
        const auto [channels, keys] = split_first_word(trim(entry));
        for (client::JoinRequest& request : client::parse_join_list(channels, trim(keys))) {
            if (!state.active_buffer) state.active_buffer = BufferKey::channel(request.channel);
            state.buffers.join_asked(request.channel);
        }
    }
    effects.push_back(Effect::StartWorker{std::move(network), std::move(resume)});
    state.worker_running = true;
    request_composer_focus(state);
    push_log_line(state, "conectando");
}

void disconnect(AppState& state, Effects& effects) {
    if (!state.worker_running) {
        return;
    }
    effects.push_back(Effect::SendCommand{SessionCommand::Disconnect{}});
    state.link_state = LinkState::Disconnecting;
    state.buffers.forget_requests();
}

void note_command_not_sent(AppState& state, const UiMessage::CommandNotSent& failed) {
    const bool disconnecting = std::holds_alternative<SessionCommand::Disconnect>(failed.command.value);
    push_log_line(state, (disconnecting ? "no se pudo desconectar: " : "no se pudo enviar acción: ") + failed.reason);
}

void select_buffer(AppState& state, const BufferKey& key) {
    if (std::optional<BufferKey> shown = state.buffers.find(state.snapshot, key)) {
        activate(state, std::move(*shown));
        request_composer_focus(state);
    }
}

void choose_private(AppState& state, std::string nick) {
    if (is_blank(nick)) {
        return;
    }
    open_private(state, std::move(nick));
    request_composer_focus(state);
}

void join_from_input(AppState& state, Effects& effects) {
    const std::string typed(trim(state.join_input));
    if (typed.empty()) {
        return;
    }
    if (join_channel(state, effects, typed)) {
        request_composer_focus(state);
    }
    state.join_input.clear();
}

void join_listed_channel(AppState& state, Effects& effects, std::string channel) {
    if (join_channel(state, effects, std::move(channel))) {
        request_composer_focus(state);
    }
}

void close_buffer(AppState& state, Effects& effects, const BufferKey& key) {
    if (key.kind == BufferKind::Channel) {
        close_channel(state, effects, key);
    } else {
        close_private(state, key);
    }
}

void change_input(AppState& state, std::string text) {
    // The field itself stops at the bound; this keeps the state to it whatever sent the text.
    if (utf16_length(text) >= composer_max_length) {
        text.resize(utf16_prefix(text, composer_max_length).size());
        state.composer_notice = ComposerNotice{ComposerNotice::Kind::Full};
    } else {
        state.composer_notice.reset();
    }
    state.input = std::move(text);
    state.history_position.reset();
    reset_completion(state);
}

void submit_input(AppState& state, Effects& effects) {
    std::string line(trim(state.input));
    if (line.empty()) {
        return;
    }
    // A text of several lines is said line by line, as text.
    std::optional<commands::InputCommand> command;
    if (line.find_first_of("\r\n") == std::string::npos) command = commands::parse_input(line);
    if (held_without_connection(state, command ? &*command : nullptr)) return;
    if (!(command ? run_input_command(state, effects, std::move(*command)) : say_lines(state, effects, line))) {
        return;
    }
    state.composer_notice.reset();
    remember_input(state, std::move(line));
    state.history_position.reset();
    state.draft.clear();
    state.input.clear();
    reset_completion(state);
}

void list_channels(AppState& state, Effects& effects) {
    state.channel_list_open = true;
    send_session_command(state, effects, client::SessionCommand::List{});
}

}  // namespace velorin::gui
