/*
 * Turns the last lines a server sends before closing into a LinkEnding and keeps the most telling
 * one. ending_told_by reads one parsed line with its classified command and yields a cause with
 * the server's words for ERROR, a KILL of our own nickname, 465, or 464 while registering.
 * keep_link_ending merges these as lines arrive, letting a later one replace only an ERROR.
 * is_final and format_link_ending then read the kept cause: one decides whether reconnecting is
 * worth it, the other words it for the log and the events.
 */
#include "client/link_ending.hpp"

#include "protocol/numerics.hpp"

namespace velorin::client {

// The three refusals are final and ERROR and KILL are not; the return after the switch is reached
// only by a value outside the enumerators, which counts as not final.
bool is_final(const LinkEnding& ending) noexcept {
    switch (ending.cause) {
        case LinkEnding::Cause::PasswordRefused:
        case LinkEnding::Cause::Banned:
        case LinkEnding::Cause::NicknamesRefused:
            return true;
        case LinkEnding::Cause::ServerError:
        case LinkEnding::Cause::Killed:
            return false;
    }
    return false;
}

// Each cause puts its own English lead before the server's text, so NicknamesRefused with "nick,
// nick2" gives "every nickname refused: nick, nick2"; a value outside the enumerators gives the
// bare text.
std::string format_link_ending(const LinkEnding& ending) {
    switch (ending.cause) {
        case LinkEnding::Cause::ServerError:
            return "closed by the server: " + ending.text;
        case LinkEnding::Cause::Killed:
            return "killed by " + ending.by + ": " + ending.text;
        case LinkEnding::Cause::PasswordRefused:
            return "server password refused: " + ending.text;
        case LinkEnding::Cause::Banned:
            return "banned from the server: " + ending.text;
        case LinkEnding::Cause::NicknamesRefused:
            return "every nickname refused: " + ending.text;
    }
    return ending.text;
}

namespace {

// The trailing parameter, else the last middle one: servers put the reason
// in either.
std::string last_parameter(const protocol::IrcMessage& message) {
    // A line with neither trailing text nor parameters gives an empty reason.
    if (message.trailing) return *message.trailing;
    return message.params.empty() ? std::string() : message.params.back();
}

// The nickname of a "nick!user@host" source, or the server name.
std::string source_name(const protocol::IrcMessage& message) {
    if (!message.prefix) return {};
    // Without a nick part the whole raw prefix is returned, as for a server name such as
    // "irc.test".
    return message.prefix->nick.value_or(message.prefix->raw);
}

}  // namespace

std::optional<LinkEnding> ending_told_by(const protocol::IrcMessage& message, const protocol::CommandKind& command,
                                         std::string_view own_nick, CaseMapping mapping, bool registering) {
    // ERROR :Closing link: (user@host) [Registration timeout]
    if (const std::string* word = command.other_text(); word && *word == "ERROR") {
        return LinkEnding{LinkEnding::Cause::ServerError, last_parameter(message)};
    }
    // :oper!o@h KILL user :spam
    if (command == protocol::CommandKind::Kill) {
        // A KILL of another nickname ends nothing for us; names are compared under the server's
        // case mapping, so "User" matches "user".
        if (message.params.empty() || !same_name(mapping, message.params.front(), own_nick)) return std::nullopt;
        // Unlike last_parameter, a lone middle parameter is the target nickname, not a reason, so
        // "KILL user" alone gives an empty reason.
        std::string reason = message.trailing ? *message.trailing
                             : message.params.size() > 1 ? message.params.back() : std::string();
        return LinkEnding{LinkEnding::Cause::Killed, std::move(reason), source_name(message)};
    }
    const protocol::NumericReply* numeric = command.numeric_reply();
    // Beyond ERROR and KILL only a numeric can tell an ending; any other command tells nothing.
    if (!numeric) return std::nullopt;
    // :irc.test 464 * :Password incorrect
    if (numeric->code == 464 && registering) {
        return LinkEnding{LinkEnding::Cause::PasswordRefused, last_parameter(message)};
    }
    // :irc.test 465 * :You are banned from this server
    if (numeric->code == 465) {
        return LinkEnding{LinkEnding::Cause::Banned, last_parameter(message)};
    }
    return std::nullopt;
}

void keep_link_ending(std::optional<LinkEnding>& kept, LinkEnding told) {
    // Only an absent or ServerError ending is replaced, even by another ERROR: KILL then ERROR
    // keeps the KILL, and ERROR then 465 keeps the 465.
    if (kept && kept->cause != LinkEnding::Cause::ServerError) return;
    kept = std::move(told);
}

}  // namespace velorin::client
