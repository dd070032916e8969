#include "config/validate.hpp"

#include "util/text.hpp"

namespace velorin::config {

Result<void, ConfigError> validate(const NetworkConfig& network) {
    if (is_blank(network.name)) return fail(ConfigError{EmptyNetworkName{}});
    if (network.servers.empty()) return fail(ConfigError{NoServers{}});
    // The identity comes before the servers' contents, though after their presence.
    if (is_blank(network.identity.nickname)) return fail(ConfigError{EmptyNickname{}});
    if (is_blank(network.identity.username)) return fail(ConfigError{EmptyUsername{}});
    for (const ServerConfig& server : network.servers) {
        if (is_blank(server.host)) return fail(ConfigError{EmptyServerHost{}});
        if (server.port == 0) return fail(ConfigError{ZeroServerPort{}});
        // Refused here, once, rather than by the transport at every attempt.
        if (server.transport == TransportKind::SecureWebSocket && !wss_supports(server.tls)) {
            return fail(ConfigError{UnsupportedWssTls{}});
        }
    }
    return {};
}

bool wss_supports(const TlsConfig& tls) {
    return tls.verify_certificates && !tls.accept_invalid_certificates && !tls.pinned_fingerprint &&
           !tls.client_certificate && !tls.client_key;
}

}  // namespace velorin::config
