#pragma once

#include "client/names.hpp"
#include "protocol/message.hpp"
#include "protocol/numerics.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velorin::client {

// Why the server ended the link, as it said before closing it: shown to the
// user instead of the bare fact that the connection closed.
struct LinkEnding {
    enum class Cause : std::uint8_t {
        // ERROR: the server's own closing words ("Closing link: ... [Registration timeout]").
        ServerError,
        // KILL of our nickname by an operator or a server.
        Killed,
        // 464 while registering: the server password is wrong or missing.
        PasswordRefused,
        // 465: the server bans us (a K-line).
        Banned,
        // Every nickname we had was refused while registering (432 or 433).
        NicknamesRefused,
    };

    Cause cause = Cause::ServerError;
    // The server's words; for NicknamesRefused the nicknames tried, in order.
    std::string text;
    // Who killed us (a nickname or a server name); empty otherwise.
    std::string by = {};

    bool operator==(const LinkEnding&) const = default;
};

// Trying again gives the same answer until the user changes something (the
// password in the file, the nickname) or the server changes its mind: the
// client does not reconnect by itself after these.
[[nodiscard]] bool is_final(const LinkEnding& ending) noexcept;

// "killed by oper: spam", "server password refused: Password incorrect", ...:
// the English reason the technical log and the connection events carry.
[[nodiscard]] std::string format_link_ending(const LinkEnding& ending);

// What one incoming line says of the link's end: ERROR, a KILL of `own_nick`,
// 465, and 464 while `registering` (once registered, 464 answers a wrong OPER
// password on some servers and ends nothing).
[[nodiscard]] std::optional<LinkEnding> ending_told_by(const protocol::IrcMessage& message, const protocol::CommandKind& command,
                                                       std::string_view own_nick,
                                                       CaseMapping mapping, bool registering);

// Keeps the first specific reason: the ERROR a server sends after a KILL or a
// refusal ("Closing link: ... [Killed (...)]") says less than what came before.
void keep_link_ending(std::optional<LinkEnding>& kept, LinkEnding told);

}  // namespace velorin::client
