#pragma once

#include "config/records.hpp"

#include <cstdint>

namespace velorin::test {

// Two networks on a local server, both joining #demo: "Demo TLS" (active) over
// TLS and "Demo WSS" over WebSocket Secure.
[[nodiscard]] config::AppConfig demo_app_config(std::uint16_t tls_port, std::uint16_t wss_port);

}  // namespace velorin::test
