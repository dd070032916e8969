#include "client/events/mapper.hpp"

#include "client/ctcp.hpp"
#include "client/names.hpp"
#include "client/words.hpp"
#include "protocol/numerics.hpp"
#include "util/overloaded.hpp"
#include "util/text.hpp"

#include <charconv>
#include <limits>

namespace velorin::client {
namespace {

using protocol::CommandKind;
using protocol::IrcMessage;

std::string sender(const IrcMessage& m) { return m.prefix && m.prefix->nick ? *m.prefix->nick : std::string(); }

// The parameters by position. The trailing parameter is only the last one
// written with a colon, and servers may put any last parameter there
// (InspIRCd always does: "PART :#chan", "MODE #chan +o :bob"), so when the
// middle parameters run out it stands in the next position.
class Params {
public:
    explicit Params(const IrcMessage& m) : m_(m) {}

    // p_i: a middle parameter, else the trailing one in its position, else empty.
    [[nodiscard]] std::string at(std::size_t index) const {
        if (index < m_.params.size()) return m_.params[index];
        if (index == m_.params.size() && m_.trailing) return *m_.trailing;
        return {};
    }

    // p_i and everything after it, the trailing parameter last.
    [[nodiscard]] std::vector<std::string> from(std::size_t index) const {
        std::vector<std::string> out;
        for (std::size_t i = index; i < m_.params.size(); ++i) out.push_back(m_.params[i]);
        if (m_.trailing && index <= m_.params.size()) out.push_back(*m_.trailing);
        return out;
    }

    // The trailing parameter as a row's own field (a reason, a text) for a
    // row that reads the positions below `positions`: absent when one of
    // those reads took it.
    [[nodiscard]] std::optional<std::string> text_after(std::size_t positions) const {
        if (m_.params.size() < positions) return std::nullopt;
        return m_.trailing;
    }
    // The same without a copy, for a look at the text before it is taken.
    [[nodiscard]] const std::string* peek_text_after(std::size_t positions) const {
        return m_.params.size() < positions || !m_.trailing ? nullptr : &*m_.trailing;
    }
    [[nodiscard]] std::string text_after_or_empty(std::size_t positions) const {
        return text_after(positions).value_or(std::string());
    }

private:
    const IrcMessage& m_;
};

// The middle parameters from that position on, without the trailing one.
std::vector<std::string> middle_from(const IrcMessage& m, std::size_t index) {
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
std::string who_realname(const std::optional<std::string>& trailing) {
    if (!trailing) return {};
    const std::string_view text = *trailing;
    const std::size_t space = find_whitespace(text);
    if (space == std::string_view::npos) return {};
    return std::string(trim_start(text.substr(space)));
}

ClientEvent map_privmsg(const IrcMessage& m) {
    const Params p(m);
    if (const std::string* text = p.peek_text_after(1)) {
        if (auto ctcp = parse_ctcp(*text)) {
            const std::string target = p.at(0);
            if (ctcp->command == "ACTION" && ctcp->args) {
                if (is_channel_name(target)) return event::ChannelAction{target, sender(m), std::move(*ctcp->args)};
                return event::PrivateAction{sender(m), std::move(*ctcp->args), target};
            }
            return event::CtcpRequest{sender(m), target, std::move(ctcp->command), std::move(ctcp->args)};
        }
    }
    return map_text_message(m, false);
}

// A person's source is nick!user@host; the server's own has no "!".
bool from_server(const IrcMessage& m) { return m.prefix && m.prefix->raw.find('!') == std::string::npos; }

// A CTCP answer comes as a NOTICE; it is never a chat line.
ClientEvent map_notice(const IrcMessage& m) {
    const Params p(m);
    if (const std::string* text = p.peek_text_after(1)) {
        if (auto ctcp = parse_ctcp(*text)) {
            return event::CtcpReply{sender(m), p.at(0), std::move(ctcp->command), std::move(ctcp->args)};
        }
    }
    // To a channel it is that channel's notice, whoever sent it.
    if (from_server(m) && !is_channel_name(p.at(0))) {
        return event::ServerNotice{m.prefix ? m.prefix->raw : std::string(), p.text_after_or_empty(1)};
    }
    return map_text_message(m, true);
}

ClientEvent map_mode(const IrcMessage& m) {
    const Params p(m);
    std::string by = sender(m);
    if (by.empty() && m.prefix && !m.prefix->nick) by = m.prefix->raw;
    const std::string target = p.at(0);
    if (is_channel_name(target)) return event::ChannelModeChanged{target, std::move(by), p.at(1), p.from(2)};
    return event::UserModeChanged{target, std::move(by), p.at(1)};
}

ClientEvent map_topic(const IrcMessage& m) {
    const Params p(m);
    std::string by = sender(m);
    if (by.empty() && m.prefix) by = m.prefix->raw;
    return event::Topic{p.at(0), p.text_after(1).value_or(p.at(1)), std::move(by)};
}

ClientEvent map_numeric(const IrcMessage& m, const protocol::NumericReply& reply) {
    const Params p(m);
    switch (reply.code) {
    case 1:
        return event::Registered{p.at(0), p.text_after_or_empty(1)};
    case 5:
        // The closing text ("are supported by this server") is not a token.
        return event::ISupport{middle_from(m, 1)};
    case 311:
        return event::WhoisUser{p.at(1), p.at(2), p.at(3), p.text_after_or_empty(4)};
    case 312:
        return event::WhoisServer{p.at(1), p.at(2), p.text_after_or_empty(3)};
    case 313:
        return event::WhoisOperator{p.at(1), p.text_after_or_empty(2)};
    case 315:
        return event::WhoEnd{p.at(1)};
    case 317:
        return event::WhoisIdle{p.at(1), read_number<std::uint64_t>(p.at(2)), read_number<std::uint64_t>(p.at(3))};
    case 318:
        return event::WhoisEnd{p.at(1)};
    case 319: {
        const auto text = p.text_after(2);
        const auto words = split_words(text ? std::string_view(*text) : std::string_view());
        return event::WhoisChannels{p.at(1), {words.begin(), words.end()}};
    }
    case 321:
        return event::ChannelListStart{};
    case 322:
        return event::ChannelListEntry{p.at(1), p.text_after_or_empty(3),
                                       read_number<std::uint32_t>(p.at(2)).value_or(0)};
    case 323:
        return event::ChannelListEnd{};
    case 324:
        return event::ChannelModes{p.at(1), p.at(2), p.from(3)};
    case 329:
        return event::ChannelCreated{p.at(1), p.at(2)};
    case 330:
        return event::WhoisAccount{p.at(1), p.at(2)};
    case 332:
        return event::Topic{p.at(1), p.text_after_or_empty(2)};
    case 352:
        return event::WhoReply{
            WhoEntry{p.at(1), p.at(2), p.at(3), p.at(4), p.at(5), p.at(6), who_realname(p.text_after(7))}};
    case 353:
        return event::NamesReply{p.at(2), parse_names_members(p.text_after_or_empty(3))};
    case 366:
        return event::NamesEnd{p.at(1)};
    case 301:
        // ":srv 301 me bob :Gone fishing"
        return event::UserAway{p.at(1), p.text_after_or_empty(2)};
    case 401:
    case 403:
    case 404:
    case 406:
    case 442:
    case 461:
    case 472:
    case 481:
    case 482:
    case 501: {
        // Only a middle parameter names the target: the trailing one here is
        // the server's explanation ("401 me :No such nick" names nobody).
        std::optional<std::string> name;
        if (reply.name) name = std::string(*reply.name);
        std::optional<std::string> target;
        if (m.params.size() >= 2) target = m.params[1];
        return event::ServerError{reply.code, std::move(name), std::move(target), m.trailing.value_or(std::string())};
    }
    case 421:
        return event::UnknownCommand{p.at(1), p.text_after_or_empty(2)};
    case 433:
        return event::NicknameInUse{m.params.empty() ? std::string() : m.params.back()};
    case 437:
        // "Nick/channel is temporarily unavailable": only a channel is a join.
        if (!is_channel_name(p.at(1))) return event::Raw{raw_event_text(m)};
        return event::JoinFailed{p.at(1), reply.code, p.text_after_or_empty(2)};
    case 405:
    case 471:
    case 473:
    case 474:
    case 475:
    case 476:
    case 479:
    case 485:
        // ":srv 475 me #keyed :Cannot join channel (incorrect channel key)"
        return event::JoinFailed{p.at(1), reply.code, p.text_after_or_empty(2)};
    case 671:
        return event::WhoisSecure{p.at(1), p.text_after_or_empty(2)};
    default:
        return event::Raw{raw_event_text(m)};
    }
}

ClientEvent map_command(const IrcMessage& m, const CommandKind& command) {
    const Params p(m);
    switch (command.kind()) {
    case CommandKind::Nick:
        return event::NickChanged{sender(m), m.trailing.value_or(p.at(0))};
    case CommandKind::Ping:
        return event::Ping{m.trailing.value_or(p.at(0))};
    case CommandKind::Join:
        return event::UserJoined{sender(m), p.at(0)};
    case CommandKind::Part:
        return event::UserParted{sender(m), p.at(0), p.text_after(1)};
    case CommandKind::Kick:
        return event::UserKicked{p.at(0), sender(m), p.at(1), p.text_after(2)};
    case CommandKind::Quit:
        return event::UserQuit{sender(m), m.trailing};
    case CommandKind::Topic:
        return map_topic(m);
    case CommandKind::Privmsg:
        return map_privmsg(m);
    case CommandKind::Notice:
        return map_notice(m);
    case CommandKind::Mode:
        return map_mode(m);
    case CommandKind::Invite:
        // ":bob!u@h INVITE me :#chan"
        return event::Invited{sender(m), p.at(1)};
    case CommandKind::Numeric:
        return map_numeric(m, *command.numeric_reply());
    default:
        return event::Raw{raw_event_text(m)};
    }
}

// An event that would give the state a channel, member or conversation
// without a name: such a line is only logged.
bool names_nobody(const ClientEvent& mapped) {
    using namespace event;
    const auto empty = [](const std::string& name) { return name.empty(); };
    return std::visit(
        Overloaded{
            [&](const ChannelMessage& e) { return empty(e.nick); },
            [&](const ChannelNotice& e) { return empty(e.nick); },
            [&](const ChannelAction& e) { return empty(e.nick); },
            [&](const PrivateMessage& e) { return empty(e.nick); },
            [&](const PrivateNotice& e) { return empty(e.nick); },
            [&](const PrivateAction& e) { return empty(e.nick); },
            // An answer to nobody would be a NOTICE without a target.
            [&](const CtcpRequest& e) { return empty(e.nick); },
            [&](const CtcpReply& e) { return empty(e.nick); },
            [&](const UserJoined& e) { return empty(e.nick) || empty(e.channel); },
            [&](const Invited& e) { return empty(e.by) || empty(e.channel); },
            [&](const UserParted& e) { return empty(e.nick) || empty(e.channel); },
            [&](const UserKicked& e) { return empty(e.nick) || empty(e.channel); },
            [&](const UserQuit& e) { return empty(e.nick); },
            [&](const NickChanged& e) { return empty(e.old_nick) || empty(e.new_nick); },
            [&](const Topic& e) { return empty(e.channel); },
            [&](const ChannelModes& e) { return empty(e.channel); },
            [&](const ChannelCreated& e) { return empty(e.channel); },
            [&](const NamesReply& e) { return empty(e.channel); },
            [&](const NamesEnd& e) { return empty(e.channel); },
            [](const auto&) { return false; },
        },
        mapped);
}

}  // namespace

ClientEvent map_message(const IrcMessage& m) { return map_message(m, protocol::classify_command(m.command)); }

ClientEvent map_message(const IrcMessage& m, const protocol::CommandKind& command) {
    ClientEvent mapped = map_command(m, command);
    if (names_nobody(mapped)) return event::Raw{raw_event_text(m)};
    return mapped;
}

ClientEvent map_text_message(const IrcMessage& m, bool notice) {
    const Params p(m);
    std::string target = p.at(0);
    std::string text = p.text_after_or_empty(1);
    if (is_channel_name(target)) {
        if (notice) return event::ChannelNotice{std::move(target), sender(m), std::move(text)};
        return event::ChannelMessage{std::move(target), sender(m), std::move(text)};
    }
    if (notice) return event::PrivateNotice{sender(m), std::move(text), std::move(target)};
    return event::PrivateMessage{sender(m), std::move(text), std::move(target)};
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
