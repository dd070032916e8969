#include "client/replies.hpp"

#include "client/ctcp.hpp"
#include "client/names.hpp"
#include "protocol/numerics.hpp"
#include "util/text.hpp"

#include <functional>
#include <map>
#include <utility>

namespace velorin::client {

namespace {

// Replacement nicknames made from the configured one, after the alternates:
// it with a number appended that counts on from them (2, 3 and 4 without
// alternates; 4, 5 and 6 after two).
constexpr std::uint64_t numbered_nick_tries = 3;

bool is_numeric(const protocol::CommandKind& command, std::uint16_t code) {
    const protocol::NumericReply* numeric = command.numeric_reply();
    return numeric && numeric->code == code;
}

// A channel the state remembers is joined again only when it is a channel
// name, with a key the line can carry: a server may have forced any name or
// key on the state ("0", "#a,0").
bool may_join_again(const JoinRequest& request) {
    return is_channel_name(request.channel) && !(request.key && has_line_break_or_nul(*request.key));
}

void add_immediate(LineReplies& replies, protocol::OutgoingMessage line) {
    replies.replies.push_back({std::move(line), ReplyLane::Immediate});
}

void negotiate(ReplyState& kept, const protocol::IrcMessage& message, LineReplies& replies) {
    const bool given_up_before = kept.cap.given_up.has_value();
    for (auto& line : handle_cap_line(kept.cap, message)) add_immediate(replies, std::move(line));
    if (!given_up_before && kept.cap.given_up) replies.cap_given_up = kept.cap.given_up;
}

// The nickname sent after `i` refusals, or none when every one was tried.
std::optional<std::string> nick_try(const config::IdentityConfig& identity, std::uint64_t i) {
    const auto& alternates = identity.alternate_nicknames;
    if (i < alternates.size()) return alternates[i];
    if (i < alternates.size() + numbered_nick_tries) return identity.nickname + std::to_string(i + 2);
    return std::nullopt;
}

// Only while registering: afterwards a taken nickname (a NICK typed by hand)
// is only reported. Once every nickname was refused the attempt ends at
// once: waiting would only let the server drop us later, and trying again
// would send the same nicknames.
void try_another_nick(ReplyState& kept, const ReplyContext& context, LineReplies& replies) {
    const config::IdentityConfig& identity = context.network.identity;
    const std::uint64_t i = kept.nick_attempts;
    const std::uint64_t all = identity.alternate_nicknames.size() + numbered_nick_tries;
    if (i > all) return;
    kept.nick_attempts = i + 1;
    if (auto replacement = nick_try(identity, i)) {
        add_immediate(replies, protocol::build_nick(std::move(*replacement)));
        return;
    }
    std::string tried = identity.nickname;
    for (std::uint64_t n = 0; n < all; ++n) tried += ", " + *nick_try(identity, n);
    replies.nicknames_refused = std::move(tried);
    add_immediate(replies, protocol::build_quit(std::nullopt));
}

void answer_ctcp(ReplyState& kept, const ReplyContext& context, const event::CtcpRequest& request,
                 LineReplies& replies) {
    // With echo-message our own requests come back: they are not asked of us.
    const CaseMapping mapping = context.state.server_support.case_mapping;
    if (same_name(mapping, request.nick, nick_in_use(context.state, context.network)) || kept.ctcp_budget == 0) return;
    auto reply = build_ctcp_reply(request.command, request.args, context.now);
    if (!reply) return;
    protocol::OutgoingMessage notice = protocol::build_notice(request.nick, std::move(*reply));
    // The sender's name is the peer's to choose: one the line cannot carry gets no answer, at no cost.
    if (!protocol::to_wire_line(notice)) return;
    --kept.ctcp_budget;
    replies.replies.push_back({std::move(notice), ReplyLane::Paced});
}

void answer_ping(const protocol::IrcMessage& message, LineReplies& replies) {
    std::optional<std::string> token = message.trailing;
    if (!token && !message.params.empty()) token = message.params.front();
    if (token) add_immediate(replies, protocol::build_pong(std::move(*token)));
}

void welcome(ReplyState& kept, const ReplyContext& context, LineReplies& replies) {
    kept.welcome_received = true;
    std::vector<JoinRequest> joins = automatic_joins(context.network, context.state);
    // Thousands of channels make hundreds of lines: they keep to the user's pace.
    for (auto& line : build_join_lines(joins)) replies.replies.push_back({std::move(line), ReplyLane::UserPace});
    replies.welcome_joins = std::move(joins);
}

}  // namespace

const std::string& nick_in_use(const ClientState& state, const config::NetworkConfig& network) {
    return state.nick ? *state.nick : network.identity.nickname;
}

std::vector<JoinRequest> automatic_joins(const config::NetworkConfig& network, const ClientState& state) {
    std::vector<JoinRequest> joins;
    std::map<std::string, std::size_t, std::less<>> position;
    const auto add = [&](JoinRequest request) {
        const auto [found, added] =
            position.try_emplace(fold_name(state.server_support.case_mapping, request.channel), joins.size());
        if (added) {
            joins.push_back(std::move(request));
        } else if (!joins[found->second].key) {
            joins[found->second].key = std::move(request.key);
        }
    };
    // An entry may carry keys the way JOIN does: "#a,#b key".
    for (const std::string& entry : network.auto_join) {
        const std::string_view text = trim(entry);
        const std::size_t space = text.find_first_of(" \t");
        const std::string_view keys = space == std::string_view::npos ? std::string_view{} : trim(text.substr(space));
        for (JoinRequest& request : parse_join_list(text.substr(0, space), keys)) add(std::move(request));
    }
    for (JoinRequest& request : channels_to_rejoin(state)) {
        if (may_join_again(request)) add(std::move(request));
    }
    for (JoinRequest& request : joins) request = with_known_key(state, std::move(request));
    return joins;
}

LineReplies replies_to(ReplyState& kept, const ReplyContext& context, const protocol::IrcMessage& message,
                       const protocol::CommandKind& command, const ClientEvent& event) {
    LineReplies replies;
    // A line is one command, so at most one of these answers it.
    if (command == protocol::CommandKind::Cap) {
        negotiate(kept, message, replies);
    } else if (command == protocol::CommandKind::Ping) {
        answer_ping(message, replies);
    } else if (const auto* request = std::get_if<event::CtcpRequest>(&event)) {
        answer_ctcp(kept, context, *request, replies);
    } else if (!context.state.nick && (is_numeric(command, 433) || is_numeric(command, 432))) {
        try_another_nick(kept, context, replies);
    } else if (!kept.welcome_received && is_numeric(command, 1)) {
        welcome(kept, context, replies);
    }
    return replies;
}

}  // namespace velorin::client
