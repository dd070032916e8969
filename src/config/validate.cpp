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
    }
    return {};
}

}  // namespace velorin::config
