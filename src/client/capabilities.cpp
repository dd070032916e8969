/*
 * Carries one connection's IRCv3 capability negotiation. handle_cap_reply lets only CAP lines
 * through, and handle_cap_line updates the shared CapNegotiation: it gathers LS offers until the
 * last LS line, requests the preferred names on offer, and sends CAP END on ACK, NAK, an empty
 * choice or a flood of offers. Once finished is set, only DEL still changes the state.
 */
#include "client/capabilities.hpp"

#include "client/words.hpp"
#include "protocol/numerics.hpp"
#include "util/text.hpp"

#include <algorithm>

namespace velorin::client {

std::vector<std::string> trailing_words(const protocol::IrcMessage& message) {
    std::vector<std::string> names;
    // A line with no trailing parameter yields no names.
    const std::string_view trailing = message.trailing ? std::string_view(*message.trailing) : std::string_view();
    for (std::string_view word : split_words(trailing)) {
        // "sasl=PLAIN,EXTERNAL" (CAP 302) names "sasl".
        std::string_view name = word.substr(0, word.find('='));
        if (!name.empty()) {
            names.emplace_back(name);
        }
    }
    return names;
}

std::vector<std::string> select_wanted_capabilities(const std::vector<std::string>& preferred,
                                                    const std::set<std::string, std::less<>>& offered) {
    std::vector<std::string> wanted;
    // The order follows preferred, not the set: preferred {sasl, echo-message} with both offered
    // gives sasl first.
    std::copy_if(preferred.begin(), preferred.end(), std::back_inserter(wanted),
                 [&](const std::string& name) { return offered.contains(name); });
    return wanted;
}

namespace {

// Ends the negotiation from our side; the server then registers us without capabilities.
std::vector<protocol::OutgoingMessage> give_up(CapNegotiation& cap, std::string reason) {
    cap.finished = true;
    cap.given_up = std::move(reason);
    return {protocol::build_cap_end()};
}

}  // namespace

std::vector<protocol::OutgoingMessage> handle_cap_reply(CapNegotiation& cap, const protocol::IrcMessage& message) {
    if (protocol::classify_command(message.command) != protocol::CommandKind::Cap) return {};
    return handle_cap_line(cap, message);
}

std::vector<protocol::OutgoingMessage> handle_cap_line(CapNegotiation& cap, const protocol::IrcMessage& message) {
    // The subcommand sits in params[1]; a shorter line carries nothing to act on.
    if (message.params.size() < 2) return {};
    std::string subcommand = to_ascii_upper(message.params[1]);
    // A server (or a bouncer) may take a capability back at any time: what
    // relied on it (the echo of our own lines) must stop relying on it.
    if (subcommand == "DEL") {
        for (const std::string& name : trailing_words(message)) {
            cap.acknowledged.erase(name);
            cap.offered.erase(name);
        }
        return {};
    }
    // DEL is handled above this check, so a withdrawal still applies after CAP END.
    if (cap.finished) return {};
    if (subcommand == "LS") {
        std::vector<std::string> names = trailing_words(message);
        std::size_t bytes = 0;
        for (const auto& name : names) {
            bytes += name.size();
        }
        // The limits are checked before the names are stored, so a line that crosses a limit adds
        // none of its names.
        ++cap.ls_lines;
        cap.offered_bytes += bytes;
        if (cap.ls_lines > max_cap_ls_lines) {
            return give_up(cap, "demasiadas líneas de capacidades");
        }
        if (cap.offered_bytes > max_cap_offered_bytes) {
            return give_up(cap, "demasiadas capacidades ofrecidas");
        }
        for (auto& name : names) {
            cap.offered.insert(std::move(name));
        }
        // "CAP * LS * :..." announces more LS lines.
        if (std::find(message.params.begin() + 2, message.params.end(), "*") != message.params.end()) {
            return {};
        }
        std::vector<std::string> wanted = select_wanted_capabilities(cap.preferred, cap.offered);
        if (!wanted.empty()) {
            // finished stays false here, so the ACK or NAK that answers this request still ends
            // the negotiation.
            return {protocol::build_cap_req(wanted)};
        }
        cap.finished = true;
        return {protocol::build_cap_end()};
    }
    if (subcommand == "ACK") {
        for (auto& name : trailing_words(message)) {
            cap.acknowledged.insert(std::move(name));
        }
        cap.finished = true;
        return {protocol::build_cap_end()};
    }
    if (subcommand == "NAK") {
        cap.finished = true;
        return {protocol::build_cap_end()};
    }
    return {};
}

}  // namespace velorin::client
