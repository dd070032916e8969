#pragma once

#include "config/error.hpp"
#include "config/records.hpp"
#include "protocol/outgoing.hpp"
#include "util/result.hpp"

#include <vector>

namespace velorin::client {

// The lines that open a connection, in sending order: PASS when the first
// server has a password, then "CAP LS 302", NICK and USER. The network is
// validated first and nothing is built when it fails.
[[nodiscard]] Result<std::vector<protocol::OutgoingMessage>, config::ConfigError> build_registration(
    const config::NetworkConfig& network);

}  // namespace velorin::client
