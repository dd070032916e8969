/*
 * Builds the demo application config: two networks that differ only in name, port and transport.
 * Both share one identity with two alternate nicknames, a localhost server, auto-join of #demo and
 * the same preferred capabilities.
 */
#include "support/demo_config.hpp"

namespace velorin::test {
namespace {

config::NetworkConfig demo_network(std::string name, std::uint16_t port, config::TransportKind transport) {
    config::NetworkConfig network(std::move(name), config::IdentityConfig("DemoUser", "DemoUser", "VelorinIRC demo"));
    network.identity.alternate_nicknames = {"DemoUser_", "DemoUser__"};
    network.servers.emplace_back("localhost", port, transport);
    network.auto_join = {"#demo"};
    network.preferred_capabilities = {"server-time", "message-tags", "multi-prefix", "echo-message"};
    return network;
}

}  // namespace

config::AppConfig demo_app_config(std::uint16_t tls_port, std::uint16_t wss_port) {
    config::AppConfig app;
    // Names the first network by its name, so the two strings must stay equal.
    app.active_network = "Demo TLS";
    app.networks.push_back(demo_network("Demo TLS", tls_port, config::TransportKind::TlsTcp));
    app.networks.push_back(demo_network("Demo WSS", wss_port, config::TransportKind::SecureWebSocket));
    return app;
}

}  // namespace velorin::test
