#pragma once

#include "config/error.hpp"
#include "config/records.hpp"
#include "util/result.hpp"

namespace velorin::config {

// Checks a network before it is used or stored; the first fault found wins.
// Only looks at trimmed texts and never changes the network.
[[nodiscard]] Result<void, ConfigError> validate(const NetworkConfig& network);

// Whether a WebSocket Secure connection can use these settings: it always
// verifies the certificate, and pins no fingerprint and sends no client certificate.
[[nodiscard]] bool wss_supports(const TlsConfig& tls);

}  // namespace velorin::config
