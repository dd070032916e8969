#pragma once

#include "protocol/message.hpp"
#include "protocol/outgoing.hpp"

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

    CapNegotiation() = default;
    explicit CapNegotiation(std::vector<std::string> preferred) : preferred(std::move(preferred)) {}

    [[nodiscard]] bool is_acknowledged(std::string_view name) const { return acknowledged.contains(name); }

    bool operator==(const CapNegotiation&) const = default;
};

// Follows one incoming message; returns the line to send, if any (never more than one).
[[nodiscard]] std::vector<protocol::OutgoingMessage> handle_cap_reply(CapNegotiation& cap,
                                                                      const protocol::IrcMessage& message);

// The capability names of the trailing parameter, values such as "=PLAIN" cut off.
[[nodiscard]] std::vector<std::string> trailing_words(const protocol::IrcMessage& message);

// The preferred names the server offers, in the preferred order.
[[nodiscard]] std::vector<std::string> select_wanted_capabilities(const std::vector<std::string>& preferred,
                                                                  const std::set<std::string, std::less<>>& offered);

}  // namespace velorin::client
