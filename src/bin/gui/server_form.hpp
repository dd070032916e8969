#pragma once

#include "bin/gui/translations.hpp"
#include "config/error.hpp"
#include "config/records.hpp"
#include "util/result.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace velorin::gui {

// The server editor's fields, kept exactly as typed until a network is built.
struct ServerForm {
    std::string name;
    std::string host;
    std::string port;
    std::string nickname;
    std::string username;
    std::string realname;
    std::string auto_join;
    config::TransportKind transport = config::TransportKind::TlsTcp;

    bool operator==(const ServerForm&) const = default;
};

[[nodiscard]] ServerForm default_server_form();

[[nodiscard]] ServerForm server_form_from_network(const config::NetworkConfig& network);

// `edited` is the network being edited, or null for a new one. The error is one
// message in the given language.
[[nodiscard]] Result<config::NetworkConfig, std::string> network_from_server_form(
    const ServerForm& form, Language language, const config::NetworkConfig* edited = nullptr);

// The editor's words for a refused network, in the interface language; the
// file's own failures keep the core's text.
[[nodiscard]] std::string validation_message(Language language, const config::ConfigError& error);

// Comma- or line-feed-separated channels, each normalized; blank pieces dropped.
[[nodiscard]] std::vector<std::string> parse_channel_list(std::string_view text);

}  // namespace velorin::gui
