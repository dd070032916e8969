#pragma once

#include "protocol/message.hpp"
#include "protocol/outgoing.hpp"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velorin::client {

// The IRCv3 capability negotiation of one connection: what the server
// offered, what it acknowledged, and whether CAP END has gone out.
struct CapNegotiation {
    // The network's wanted capabilities, in the configured order.
    std::vector<std::string> preferred;
    std::set<std::string, std::less<>> offered;
    std::set<std::string, std::less<>> acknowledged;
    // CAP END was sent; every later CAP message is ignored.
    bool finished = false;
    // LS lines and bytes of capability names taken so far: a server that
    // never stops offering is cut off at max_cap_ls_lines / max_cap_offered_bytes.
    std::size_t ls_lines = 0;
    std::size_t offered_bytes = 0;
    // Why the client ended the negotiation itself (a Spanish text for the
    // technical log); absent while the server's replies ended it.
    std::optional<std::string> given_up;

    CapNegotiation() = default;
    explicit CapNegotiation(std::vector<std::string> preferred) : preferred(std::move(preferred)) {}

    [[nodiscard]] bool is_acknowledged(std::string_view name) const { return acknowledged.contains(name); }

    bool operator==(const CapNegotiation&) const = default;
};

inline constexpr std::size_t max_cap_ls_lines = 1000;
inline constexpr std::size_t max_cap_offered_bytes = 64 * 1024;

// Follows one incoming message; returns the line to send, if any (never more than one).
[[nodiscard]] std::vector<protocol::OutgoingMessage> handle_cap_reply(CapNegotiation& cap,
                                                                      const protocol::IrcMessage& message);
// The same for a line already known to be a CAP line.
[[nodiscard]] std::vector<protocol::OutgoingMessage> handle_cap_line(CapNegotiation& cap,
                                                                     const protocol::IrcMessage& message);

// The capability names of the trailing parameter, values such as "=PLAIN" cut off.
[[nodiscard]] std::vector<std::string> trailing_words(const protocol::IrcMessage& message);

// The preferred names the server offers, in the preferred order.
[[nodiscard]] std::vector<std::string> select_wanted_capabilities(const std::vector<std::string>& preferred,
                                                                  const std::set<std::string, std::less<>>& offered);

}  // namespace velorin::client
