/*
 * Builds the built-in configuration: one active network with one TLS-over-TCP server on port 6697,
 * one auto-join channel and four preferred capabilities.
 */
#include "config/records.hpp"

namespace velorin::config {

NetworkConfig default_network_config(std::string nickname) {
    NetworkConfig network("Nimbrel", IdentityConfig(nickname, nickname, "VelorinIRC"));
    network.servers.emplace_back(default_server_host, 6697, TransportKind::TlsTcp);
    network.auto_join = {"#Nimbrel"};
    network.preferred_capabilities = {"server-time", "message-tags", "multi-prefix", "echo-message"};
    return network;
}

AppConfig default_app_config() {
    AppConfig config;
    // Must match the network's name byte for byte, or find_active_network finds nothing.
    config.active_network = "Nimbrel";
    config.networks.push_back(default_network_config("VelorinUser"));
    return config;
}

}  // namespace velorin::config
