/*
 * Builds the lines the client sends. Each builder starts from new_outgoing_message, which
 * upper-cases the command, chains middle parameters with push_param and sets the trailing through
 * with_trailing. to_wire_line alone turns a message into text. It refuses CR, LF or NUL in any
 * part, then writes the command, the parameters each after a single space, the trailing after "
 * :", and finally CR LF.
 */
#include "protocol/outgoing.hpp"

#include "util/text.hpp"

#include <algorithm>

namespace velorin::protocol {

OutgoingMessage new_outgoing_message(std::string_view command) {
    OutgoingMessage message;
    message.command = to_ascii_upper(command);
    return message;
}

std::string format_outgoing_error(OutgoingError error) {
    switch (error) {
        case OutgoingError::LineBreakOrNul:
            return "parameter cannot contain CR, LF or NUL";
    }
    return {};
}

Result<std::string, OutgoingError> to_wire_line(const OutgoingMessage& message) {
    // One check for every command: no builder or caller has to remember it.
    const auto unsendable = [](const std::string& part) { return has_line_break_or_nul(part); };
    if (unsendable(message.command) || std::any_of(message.params.begin(), message.params.end(), unsendable) ||
        (message.trailing && unsendable(*message.trailing))) {
        return fail(OutgoingError::LineBreakOrNul);
    }
    // Computes the exact length: the command plus CR LF, one space per parameter, and the space
    // and colon before the trailing. "PRIVMSG #a :hi" gives 7+2 + 2+1 + 2+2 = 16 bytes, so reserve
    // covers the whole line.
    std::size_t size = message.command.size() + 2;
    for (const auto& param : message.params) size += param.size() + 1;
    if (message.trailing) size += message.trailing->size() + 2;

    std::string line;
    line.reserve(size);
    line += message.command;
    for (const auto& param : message.params) {
        line += ' ';
        line += param;
    }
    if (message.trailing) {
        // Written even for an empty trailing, so an empty reason still goes out as " :".
        line += " :";
        line += *message.trailing;
    }
    line += "\r\n";
    return line;
}

namespace {

// Takes the message by value, so the temporary returned by push_param moves straight through.
OutgoingMessage with_trailing(OutgoingMessage message, std::optional<std::string> trailing) {
    message.trailing = std::move(trailing);
    return message;
}

}  // namespace

OutgoingMessage build_privmsg(std::string target, std::string text) {
    return with_trailing(new_outgoing_message("PRIVMSG").push_param(std::move(target)), std::move(text));
}

OutgoingMessage build_notice(std::string target, std::string text) {
    return with_trailing(new_outgoing_message("NOTICE").push_param(std::move(target)), std::move(text));
}

OutgoingMessage build_action(std::string target, std::string_view text) {
    std::string body;
    // Nine bytes of framing: the two 0x01 bytes plus the seven bytes of "ACTION ".
    body.reserve(text.size() + 9);
    // The literal is split in two so the hex escape ends after 01. Otherwise the following letters
    // A and C would be read as more hex digits.
    body += "\x01" "ACTION ";
    body += text;
    body += '\x01';
    return build_privmsg(std::move(target), std::move(body));
}

OutgoingMessage build_nick(std::string nick) { return new_outgoing_message("NICK").push_param(std::move(nick)); }

OutgoingMessage build_part(std::string channel, std::optional<std::string> reason) {
    return with_trailing(new_outgoing_message("PART").push_param(std::move(channel)), std::move(reason));
}

OutgoingMessage build_topic(std::string channel, std::optional<std::string> text) {
    return with_trailing(new_outgoing_message("TOPIC").push_param(std::move(channel)), std::move(text));
}

OutgoingMessage build_kick(std::string channel, std::string nick, std::optional<std::string> reason) {
    return with_trailing(new_outgoing_message("KICK").push_param(std::move(channel)).push_param(std::move(nick)),
                         std::move(reason));
}

OutgoingMessage build_away(std::optional<std::string> text) {
    return with_trailing(new_outgoing_message("AWAY"), std::move(text));
}

OutgoingMessage build_kill(std::string nick, std::string reason) {
    return with_trailing(new_outgoing_message("KILL").push_param(std::move(nick)), std::move(reason));
}

OutgoingMessage build_wallops(std::string text) {
    return with_trailing(new_outgoing_message("WALLOPS"), std::move(text));
}

// Even a token without spaces goes as trailing, giving for example "PONG :abc".
OutgoingMessage build_pong(std::string token) { return with_trailing(new_outgoing_message("PONG"), std::move(token)); }

OutgoingMessage build_quit(std::optional<std::string> reason) {
    return with_trailing(new_outgoing_message("QUIT"), std::move(reason));
}

OutgoingMessage build_user(std::string username, std::string realname) {
    // The fixed "0" and "*" fill the two middle parameters between the username and the trailing
    // realname.
    return with_trailing(new_outgoing_message("USER").push_param(std::move(username)).push_param("0").push_param("*"),
                         std::move(realname));
}

OutgoingMessage build_cap_end() { return new_outgoing_message("CAP").push_param("END"); }

OutgoingMessage build_cap_req(const std::vector<std::string>& capabilities) {
    std::string names;
    // Joins with single spaces and no trailing space. An empty list gives an empty trailing, sent
    // as "CAP REQ :".
    for (std::size_t i = 0; i < capabilities.size(); ++i) {
        if (i > 0) names += ' ';
        names += capabilities[i];
    }
    return with_trailing(new_outgoing_message("CAP").push_param("REQ"), std::move(names));
}

}  // namespace velorin::protocol
