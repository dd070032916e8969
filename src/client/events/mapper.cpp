#include "client/events/mapper.hpp"

#include "client/ctcp.hpp"
#include "client/words.hpp"
#include "protocol/numerics.hpp"
#include "util/text.hpp"

#include <charconv>
#include <limits>

namespace velorin::client {
namespace {

using protocol::CommandKind;
using protocol::IrcMessage;

bool is_channel(std::string_view target) { return !target.empty() && target.front() == '#'; }

std::string sender(const IrcMessage& m) { return m.prefix && m.prefix->nick ? *m.prefix->nick : std::string(); }

std::string param(const IrcMessage& m, std::size_t index) {
    return index < m.params.size() ? m.params[index] : std::string();
}

std::string trailing(const IrcMessage& m) { return m.trailing.value_or(std::string()); }

// The trailing parameter, else the parameter at that position, else nothing.
std::string trailing_else(const IrcMessage& m, std::size_t index) {
    return m.trailing ? *m.trailing : param(m, index);
}

std::vector<std::string> params_from(const IrcMessage& m, std::size_t index) {
    if (index >= m.params.size()) return {};
    return {m.params.begin() + static_cast<std::ptrdiff_t>(index), m.params.end()};
}

// Decimal digits only, after at most one "+", and the value must fit.
template <class Int>
std::optional<Int> read_number(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    Int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The WHO reply's trailing text is the hop count, then the real name.
std::string who_realname(const IrcMessage& m) {
    if (!m.trailing) return {};
    const std::string_view text = *m.trailing;
    const std::size_t space = find_whitespace(text);
    if (space == std::string_view::npos) return {};
    return std::string(trim_start(text.substr(space)));
}

ClientEvent map_privmsg(const IrcMessage& m) {
    if (m.trailing) {
        if (auto ctcp = parse_ctcp(*m.trailing)) {
            const std::string target = param(m, 0);
            if (ctcp->command == "ACTION" && ctcp->args) {
                if (is_channel(target)) return event::ChannelAction{target, sender(m), std::move(*ctcp->args)};
                return event::PrivateAction{sender(m), std::move(*ctcp->args), target};
            }
            return event::CtcpRequest{sender(m), target, std::move(ctcp->command), std::move(ctcp->args)};
        }
    }
    return map_text_message(m, false);
}

ClientEvent map_mode(const IrcMessage& m) {
    std::string by = sender(m);
    if (by.empty() && m.prefix && !m.prefix->nick) by = m.prefix->raw;
    const std::string target = param(m, 0);
    if (is_channel(target)) return event::ChannelModeChanged{target, std::move(by), param(m, 1), params_from(m, 2)};
    return event::UserModeChanged{target, std::move(by), param(m, 1)};
}

ClientEvent map_numeric(const IrcMessage& m, const protocol::NumericReply& reply) {
    switch (reply.code) {
    case 1:
        return event::Registered{param(m, 0), trailing(m)};
    case 5:
        return event::ISupport{params_from(m, 1)};
    case 311:
        return event::WhoisUser{param(m, 1), param(m, 2), param(m, 3), trailing(m)};
    case 312:
        return event::WhoisServer{param(m, 1), param(m, 2), trailing(m)};
    case 313:
        return event::WhoisOperator{param(m, 1), trailing(m)};
    case 315:
        return event::WhoEnd{param(m, 1)};
    case 317:
        return event::WhoisIdle{param(m, 1), read_number<std::uint64_t>(param(m, 2)),
                                read_number<std::uint64_t>(param(m, 3))};
    case 318:
        return event::WhoisEnd{param(m, 1)};
    case 319: {
        const auto words = split_words(m.trailing ? std::string_view(*m.trailing) : std::string_view());
        return event::WhoisChannels{param(m, 1), {words.begin(), words.end()}};
    }
    case 321:
        return event::ChannelListStart{};
    case 322:
        return event::ChannelListEntry{param(m, 1), trailing(m), read_number<std::uint32_t>(param(m, 2)).value_or(0)};
    case 323:
        return event::ChannelListEnd{};
    case 324: {
        std::string modes = m.params.size() >= 3 ? m.params[2] : trailing(m);
        return event::ChannelModes{param(m, 1), std::move(modes), params_from(m, 3)};
    }
    case 329:
        return event::ChannelCreated{param(m, 1), trailing_else(m, 2)};
    case 330:
        return event::WhoisAccount{param(m, 1), param(m, 2)};
    case 332:
        return event::Topic{param(m, 1), trailing(m)};
    case 352:
        return event::WhoReply{WhoEntry{param(m, 1), param(m, 2), param(m, 3), param(m, 4), param(m, 5),
                                        param(m, 6), who_realname(m)}};
    case 353:
        return event::NamesReply{param(m, 2), parse_names_members(trailing(m))};
    case 366:
        return event::NamesEnd{param(m, 1)};
    case 401:
    case 403:
    case 404: {
        std::optional<std::string> name;
        if (reply.name) name = std::string(*reply.name);
        std::optional<std::string> target;
        if (m.params.size() >= 2) target = m.params[1];
        return event::ServerError{reply.code, std::move(name), std::move(target), trailing(m)};
    }
    case 421:
        return event::UnknownCommand{param(m, 1), trailing(m)};
    case 433:
        return event::NicknameInUse{m.params.empty() ? std::string() : m.params.back()};
    case 471:
    case 473:
    case 474:
    case 475:
        return event::JoinFailed{param(m, 1), reply.code, trailing(m)};
    case 671:
        return event::WhoisSecure{param(m, 1), trailing(m)};
    default:
        return event::Raw{raw_event_text(m)};
    }
}

}  // namespace

ClientEvent map_message(const IrcMessage& m) {
    const CommandKind command = protocol::classify_command(m.command);
    switch (command.kind()) {
    case CommandKind::Nick:
        return event::NickChanged{sender(m), trailing_else(m, 0)};
    case CommandKind::Ping:
        return event::Ping{trailing_else(m, 0)};
    case CommandKind::Join:
        return event::UserJoined{sender(m), m.params.empty() ? trailing(m) : m.params[0]};
    case CommandKind::Part:
        return event::UserParted{sender(m), param(m, 0), m.trailing};
    case CommandKind::Quit:
        return event::UserQuit{sender(m), m.trailing};
    case CommandKind::Privmsg:
        return map_privmsg(m);
    case CommandKind::Notice:
        return map_text_message(m, true);
    case CommandKind::Mode:
        return map_mode(m);
    case CommandKind::Numeric:
        return map_numeric(m, *command.numeric_reply());
    default:
        return event::Raw{raw_event_text(m)};
    }
}

ClientEvent map_text_message(const IrcMessage& m, bool notice) {
    std::string target = param(m, 0);
    if (is_channel(target)) {
        if (notice) return event::ChannelNotice{std::move(target), sender(m), trailing(m)};
        return event::ChannelMessage{std::move(target), sender(m), trailing(m)};
    }
    if (notice) return event::PrivateNotice{sender(m), trailing(m), std::move(target)};
    return event::PrivateMessage{sender(m), trailing(m), std::move(target)};
}

std::string raw_event_text(const IrcMessage& m) {
    std::string text = to_ascii_upper(m.command);
    for (const std::string& p : m.params) {
        text += ' ';
        text += p;
    }
    if (m.trailing) {
        text += ' ';
        text += *m.trailing;
    }
    return text;
}

std::vector<ChannelUser> parse_names_members(std::string_view text) {
    std::vector<ChannelUser> members;
    for (std::string_view word : split_words(text)) members.push_back(parse_names_member(word));
    return members;
}

ChannelUser parse_names_member(std::string_view word) {
    std::string prefixes = collect_member_prefixes(word);
    std::string nick(word.substr(prefixes.size()));
    return ChannelUser{std::move(nick), std::move(prefixes)};
}

std::string collect_member_prefixes(std::string_view word) {
    const std::size_t end = word.find_first_not_of("~&@%+");
    return std::string(word.substr(0, end));
}

}  // namespace velorin::client
