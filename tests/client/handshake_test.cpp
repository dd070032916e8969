/*
 * Checks build_registration, which turns a network configuration into the opening lines of a
 * connection, or into the configuration error that makes the network invalid. Lines are rendered
 * with to_wire_line, so the expectations are exact wire text with CR LF.
 */
#include "client/handshake.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velorin::client {
namespace {

using config::NetworkConfig;
using config::ServerConfig;
using config::TransportKind;

// One fixed identity with one alternate nickname; only the servers vary between cases.
NetworkConfig network_with(std::vector<ServerConfig> servers) {
    NetworkConfig network("Nimbrel", config::IdentityConfig("velo", "velouser", "Velorin User"));
    network.identity.alternate_nicknames = {"velo_"};
    network.servers = std::move(servers);
    return network;
}

ServerConfig server(std::string host, std::optional<std::string> password = std::nullopt) {
    ServerConfig s(std::move(host), 6697, TransportKind::TlsTcp);
    s.password = std::move(password);
    return s;
}

// On an error it records a failure and returns no lines.
std::vector<std::string> wire_lines(const NetworkConfig& network) {
    const auto lines = build_registration(network);
    EXPECT_TRUE(lines.has_value()) << config::format_config_error(lines.error());
    std::vector<std::string> wire;
    if (lines) {
        for (const auto& line : *lines) wire.push_back(protocol::to_wire_line(line).value());
    }
    return wire;
}

// The order is CAP LS 302, NICK, then USER with 0 and * as its middle parameters; an empty
// realname still ends USER with a trailing colon.
TEST(BuildRegistration, SendsCapNickAndUserWithoutAPassword) {
    EXPECT_EQ(wire_lines(network_with({server("irc.a.net")})),
              (std::vector<std::string>{"CAP LS 302\r\n", "NICK velo\r\n", "USER velouser 0 * :Velorin User\r\n"}));

    NetworkConfig no_realname = network_with({server("irc.a.net")});
    no_realname.identity.realname.clear();
    EXPECT_EQ(wire_lines(no_realname).back(), "USER velouser 0 * :\r\n");
}

// Only the first server's password is sent, ahead of CAP; when the first has none, no PASS goes
// out even though a later server has one.
TEST(BuildRegistration, UsesOnlyTheFirstServersPassword) {
    EXPECT_EQ(wire_lines(network_with({server("irc.a.net", "first"), server("irc.b.net", "second")})),
              (std::vector<std::string>{"PASS first\r\n", "CAP LS 302\r\n", "NICK velo\r\n",
                                        "USER velouser 0 * :Velorin User\r\n"}));
    EXPECT_EQ(wire_lines(network_with({server("irc.a.net"), server("irc.b.net", "second")})).front(),
              "CAP LS 302\r\n");
}

// A password that a middle parameter would cut or change arrives whole as the
// trailing parameter; any other is written as configured.
TEST(BuildRegistration, SendsEveryPasswordWhole) {
    // A password with a space, a leading colon or no characters at all goes as a trailing
    // parameter after a colon; =, ! and a tab stay in a plain middle parameter.
    const std::pair<std::string, std::string> cases[] = {
        {"s3cr=t!", "PASS s3cr=t!\r\n"},
        {"two words", "PASS :two words\r\n"},
        {":colon", "PASS ::colon\r\n"},
        {"", "PASS :\r\n"},
        {"tab\there", "PASS tab\there\r\n"},
    };
    for (const auto& [password, wire] : cases) {
        SCOPED_TRACE(password);
        EXPECT_EQ(wire_lines(network_with({server("irc.a.net", password)})).front(), wire);
    }
}

TEST(BuildRegistration, RefusesAnInvalidNetworkWithItsError) {
    NetworkConfig blank_nick = network_with({server("irc.a.net", "pw")});
    // A nickname of only whitespace counts as empty.
    blank_nick.identity.nickname = " \t";
    EXPECT_EQ(build_registration(blank_nick), fail(config::ConfigError(config::EmptyNickname{})));

    EXPECT_EQ(build_registration(network_with({})), fail(config::ConfigError(config::NoServers{})));

    NetworkConfig zero_port = network_with({server("irc.a.net"), server("irc.b.net")});
    // A zero port on any server, not just the first, makes the whole network invalid.
    zero_port.servers[1].port = 0;
    EXPECT_EQ(build_registration(zero_port), fail(config::ConfigError(config::ZeroServerPort{})));
}

}  // namespace
}  // namespace velorin::client
