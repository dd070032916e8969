#pragma once

#include "protocol/outgoing.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velorin::client {

// One channel to join and its key, if it has one.
struct JoinRequest {
    std::string channel;
    std::optional<std::string> key = std::nullopt;

    bool operator==(const JoinRequest&) const = default;
};

// Reads IRC JOIN syntax, "#a,#b k1": the channels separated by commas, then
// optionally their keys separated by commas, matched by position. An empty
// name is left out with its key; an empty key is none.
[[nodiscard]] std::vector<JoinRequest> parse_join_list(std::string_view channels, std::string_view keys = {});

// JOIN lines for the requests, in their order, each within 512 bytes with
// its CR LF: as many channels as fit in a line, never a name cut, the keyed
// channels of a line first so that the keys line up with them. A request too
// long for any line goes alone.
[[nodiscard]] std::vector<protocol::OutgoingMessage> build_join_lines(const std::vector<JoinRequest>& requests);

}  // namespace velorin::client
