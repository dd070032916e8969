#include "config/validate.hpp"

#include "util/text.hpp"

#include <algorithm>

namespace velorin::config {

namespace {

bool any_unsendable(const std::vector<std::string>& texts) {
    return std::any_of(texts.begin(), texts.end(), [](const std::string& text) { return has_line_break_or_nul(text); });
}

}  // namespace

Result<void, ConfigError> validate(const NetworkConfig& network) {
    if (is_blank(network.name)) return fail(ConfigError{EmptyNetworkName{}});
    if (network.servers.empty()) return fail(ConfigError{NoServers{}});
    // The identity comes before the servers' contents, though after their presence.
    const IdentityConfig& identity = network.identity;
    if (is_blank(identity.nickname)) return fail(ConfigError{EmptyNickname{}});
    if (is_blank(identity.username)) return fail(ConfigError{EmptyUsername{}});
    // Each of these goes into a line to the server, where CR, LF or NUL would
    // end the line and send the rest as a command.
    if (has_line_break_or_nul(identity.nickname)) return fail(ConfigError{UnsendableNickname{}});
    if (any_unsendable(identity.alternate_nicknames)) return fail(ConfigError{UnsendableAlternateNickname{}});
    if (has_line_break_or_nul(identity.username)) return fail(ConfigError{UnsendableUsername{}});
    if (has_line_break_or_nul(identity.realname)) return fail(ConfigError{UnsendableRealname{}});
    for (const ServerConfig& server : network.servers) {
        if (is_blank(server.host)) return fail(ConfigError{EmptyServerHost{}});
        if (server.port == 0) return fail(ConfigError{ZeroServerPort{}});
        if (server.password && has_line_break_or_nul(*server.password)) return fail(ConfigError{UnsendablePassword{}});
        // Refused here, once, rather than by the transport at every attempt.
        if (server.transport == TransportKind::SecureWebSocket && !wss_supports(server.tls)) {
            return fail(ConfigError{UnsupportedWssTls{}});
        }
    }
    if (any_unsendable(network.auto_join)) return fail(ConfigError{UnsendableChannel{}});
    if (any_unsendable(network.preferred_capabilities)) return fail(ConfigError{UnsendableCapability{}});
    return {};
}

bool wss_supports(const TlsConfig& tls) {
    return tls.verify_certificates && !tls.accept_invalid_certificates && !tls.pinned_fingerprint &&
           !tls.client_certificate && !tls.client_key;
}

}  // namespace velorin::config
