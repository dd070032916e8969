#pragma once

#include "util/result.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velorin::protocol {

// One line the client sends. The trailing parameter is always written with a
// ":" in front, so it may hold spaces or be empty.
struct OutgoingMessage {
    std::string command;
    std::vector<std::string> params;
    std::optional<std::string> trailing;

    // Appends a middle parameter; chains on a temporary as well as on a variable.
    OutgoingMessage& push_param(std::string param) & {
        params.push_back(std::move(param));
        return *this;
    }
    [[nodiscard]] OutgoingMessage push_param(std::string param) && {
        params.push_back(std::move(param));
        return std::move(*this);
    }

    bool operator==(const OutgoingMessage&) const = default;
};

// The command word ASCII upper-cased, no parameters, no trailing.
[[nodiscard]] OutgoingMessage new_outgoing_message(std::string_view command);

// Why a message cannot be written as one line.
enum class OutgoingError {
    // The command or a parameter holds CR, LF or NUL: the line would end there
    // and the rest reach the server as a command of its own.
    LineBreakOrNul,
};

// "parameter cannot contain CR, LF or NUL"
[[nodiscard]] std::string format_outgoing_error(OutgoingError error);

// The wire text, CR LF included, or the refusal of a message that would not
// stay one line. Otherwise the parts are written exactly as stored: callers
// check what else user text must not hold before it reaches a message.
[[nodiscard]] Result<std::string, OutgoingError> to_wire_line(const OutgoingMessage& message);

[[nodiscard]] OutgoingMessage build_privmsg(std::string target, std::string text);
[[nodiscard]] OutgoingMessage build_notice(std::string target, std::string text);
// A CTCP ACTION ("/me") wrapped in 0x01 bytes.
[[nodiscard]] OutgoingMessage build_action(std::string target, std::string_view text);
[[nodiscard]] OutgoingMessage build_nick(std::string nick);
[[nodiscard]] OutgoingMessage build_part(std::string channel, std::optional<std::string> reason);
// Without a text it asks for the channel's topic; an empty text clears it.
[[nodiscard]] OutgoingMessage build_topic(std::string channel, std::optional<std::string> text);
[[nodiscard]] OutgoingMessage build_kick(std::string channel, std::string nick, std::optional<std::string> reason);
// Without a text it marks the user as back.
[[nodiscard]] OutgoingMessage build_away(std::optional<std::string> text);
[[nodiscard]] OutgoingMessage build_kill(std::string nick, std::string reason);
[[nodiscard]] OutgoingMessage build_wallops(std::string text);
// The token always goes as the trailing parameter.
[[nodiscard]] OutgoingMessage build_pong(std::string token);
[[nodiscard]] OutgoingMessage build_quit(std::optional<std::string> reason);
// "USER <name> 0 * :<realname>"
[[nodiscard]] OutgoingMessage build_user(std::string username, std::string realname);
[[nodiscard]] OutgoingMessage build_cap_end();
// "CAP REQ :<names joined by spaces>", also for an empty list.
[[nodiscard]] OutgoingMessage build_cap_req(const std::vector<std::string>& capabilities);

}  // namespace velorin::protocol
