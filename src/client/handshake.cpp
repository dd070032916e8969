#include "client/handshake.hpp"

#include "config/validate.hpp"

namespace velorin::client {
namespace {

// A middle parameter ends at a space and loses a leading ":", so a password
// that holds either (or is empty) goes as the trailing parameter to arrive whole.
protocol::OutgoingMessage build_pass(const std::string& password) {
    protocol::OutgoingMessage pass = protocol::new_outgoing_message("PASS");
    if (password.empty() || password.front() == ':' || password.find(' ') != std::string::npos) {
        pass.trailing = password;
    } else {
        pass.push_param(password);
    }
    return pass;
}

}  // namespace

Result<std::vector<protocol::OutgoingMessage>, config::ConfigError> build_registration(
    const config::NetworkConfig& network) {
    if (auto valid = config::validate(network); !valid) return fail(std::move(valid.error()));

    // Only the first server is ever connected, so only its password counts.
    const config::ServerConfig& server = network.servers.front();
    std::vector<protocol::OutgoingMessage> lines;
    if (server.password) lines.push_back(build_pass(*server.password));
    lines.push_back(protocol::new_outgoing_message("CAP").push_param("LS").push_param("302"));
    lines.push_back(protocol::build_nick(network.identity.nickname));
    lines.push_back(protocol::build_user(network.identity.username, network.identity.realname));
    return lines;
}

}  // namespace velorin::client
