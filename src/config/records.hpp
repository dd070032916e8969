/*
 * Plain value records of the configuration, nested as application, network, server and TLS
 * settings, plus the identity each network uses. Every record compares field by field through a
 * defaulted operator==, and the free functions build the built-in configuration.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velorin::config {

// Fields stand in declaration order; the file layout follows it.

enum class TransportKind { TlsTcp, SecureWebSocket };

struct TlsConfig {
    bool verify_certificates = true;
    bool accept_invalid_certificates = false;
    std::optional<std::string> pinned_fingerprint;
    std::optional<std::filesystem::path> client_certificate;
    std::optional<std::filesystem::path> client_key;

    bool operator==(const TlsConfig&) const = default;
};

struct ServerConfig {
    std::string host;
    std::uint16_t port = 0;
    TransportKind transport = TransportKind::TlsTcp;
    std::optional<std::string> password;
    TlsConfig tls;

    ServerConfig() = default;
    // Leaves password empty and TLS at its defaults, which verify certificates and pin nothing.
    ServerConfig(std::string host, std::uint16_t port, TransportKind transport)
        : host(std::move(host)), port(port), transport(transport) {}

    bool operator==(const ServerConfig&) const = default;
};

struct IdentityConfig {
    std::string nickname;
    // Not set by the constructor, so it starts empty.
    std::vector<std::string> alternate_nicknames;
    std::string username;
    std::string realname;

    IdentityConfig() = default;
    IdentityConfig(std::string nickname, std::string username, std::string realname)
        : nickname(std::move(nickname)), username(std::move(username)), realname(std::move(realname)) {}

    bool operator==(const IdentityConfig&) const = default;
};

struct NetworkConfig {
    std::string name;
    std::vector<ServerConfig> servers;
    IdentityConfig identity;
    std::vector<std::string> auto_join;
    std::vector<std::string> preferred_capabilities;

    NetworkConfig() = default;
    NetworkConfig(std::string name, IdentityConfig identity)
        : name(std::move(name)), identity(std::move(identity)) {}

    bool operator==(const NetworkConfig&) const = default;
};

struct AppConfig {
    // Matched against network names byte for byte; it may name no network, for example after the
    // last one is removed, when it is empty.
    std::string active_network;
    // Names may repeat; store operations act on the first or on every network of a name.
    std::vector<NetworkConfig> networks;

    bool operator==(const AppConfig&) const = default;
};

// Host of the built-in network's server.
inline constexpr const char* default_server_host = "irc.nimbrel.net";

// The nickname is used as the username too.
[[nodiscard]] NetworkConfig default_network_config(std::string nickname);
[[nodiscard]] AppConfig default_app_config();

}  // namespace velorin::config
