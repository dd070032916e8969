#pragma once

#include "client/capabilities.hpp"
#include "client/events/events.hpp"
#include "client/joins.hpp"
#include "client/state/client_state.hpp"
#include "config/records.hpp"
#include "protocol/message.hpp"
#include "protocol/numerics.hpp"
#include "protocol/outgoing.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velorin::client {

// How many automatic CTCP replies one connection gives at most.
inline constexpr std::uint64_t ctcp_reply_budget = 20;

// What the session's own answers remember from one line to the next.
struct ReplyState {
    CapNegotiation cap;
    // Replacement nicknames sent so far.
    std::uint64_t nick_attempts = 0;
    // Automatic CTCP replies still allowed; never refilled.
    std::uint64_t ctcp_budget = ctcp_reply_budget;
    // The first welcome was handled and the automatic joins sent.
    bool welcome_received = false;
};

// How an answer leaves.
enum class ReplyLane {
    // Written at once, ahead of the user's waiting lines: the server waits
    // for these (capabilities, a free nickname, PONG).
    Immediate,
    // In turn with the user's own lines, at their pace: the joins of the
    // welcome, which may be hundreds of lines after a reconnect.
    UserPace,
    // Behind the user's lines, at their pace, and dropped when its turn is
    // long in coming: a flood of requests must neither make us flood nor hold
    // up what the user types.
    Paced,
};

struct Reply {
    protocol::OutgoingMessage line;
    ReplyLane lane = ReplyLane::Immediate;

    bool operator==(const Reply&) const = default;
};

// What an answer reads besides the line; never changed by it.
struct ReplyContext {
    const config::NetworkConfig& network;
    // The state with the line's event applied.
    const ClientState& state;
    // The time a CTCP TIME request is told.
    std::chrono::system_clock::time_point now;
};

// The answers to one line and what they ask of the client state.
struct LineReplies {
    // In sending order.
    std::vector<Reply> replies;
    // Why we ended the capability negotiation ourselves at this line.
    std::optional<std::string> cap_given_up;
    // At the first welcome: the link is back, and these joins (the JOIN lines
    // among the replies) are to be noted as asked for.
    std::optional<std::vector<JoinRequest>> welcome_joins;
    // Every nickname was refused while registering: the nicknames tried, in
    // order. The QUIT that ends the attempt is among the replies.
    std::optional<std::string> nicknames_refused;

    bool operator==(const LineReplies&) const = default;
};

// What the session sends back by itself for one incoming line, mapped to
// `event`: CAP REQ / END, a replacement nickname while ours is taken or
// refused before the welcome (QUIT once none is left), PONG, the CTCP replies, the joins of the first welcome. It
// reads no clock and does no I/O; the only change it makes is to `kept`.
// `command` is the line's command as the session classified it.
[[nodiscard]] LineReplies replies_to(ReplyState& kept, const ReplyContext& context,
                                     const protocol::IrcMessage& message, const protocol::CommandKind& command,
                                     const ClientEvent& event);

// The state's nickname once the server gave one, else the configured one.
[[nodiscard]] const std::string& nick_in_use(const ClientState& state, const config::NetworkConfig& network);

// The channels to join at the welcome: the configured ones, those the user
// was in when the link dropped and those asked for and not joined yet, each
// once, with the keys the state knows. Of the last two only channel names
// are kept: a server may have forced "0" or "#a,0" on the state.
[[nodiscard]] std::vector<JoinRequest> automatic_joins(const config::NetworkConfig& network,
                                                       const ClientState& state);

}  // namespace velorin::client
