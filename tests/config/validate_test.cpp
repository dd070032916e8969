/*
 * Tests the network configuration checks: the record constructors and their defaults, the default
 * configuration, the order in which validate reports faults, the refusal of CR, LF and NUL in
 * texts sent to the server (directly and through a loaded TOML file), and the fixed texts of
 * format_config_error. Each validation case starts from one valid network, spoils it with a lambda
 * and compares the formatted outcome. A case passes only if the first fault found is the expected
 * one and the record is left unchanged.
 */
#include "config/validate.hpp"

#include "config/store.hpp"

#include "config_test_support.hpp"

#include <functional>

namespace velorin::config {
namespace {

using ValidationAtLoad = testing::TempFolder;

// Collapses validate's result into one string, "valid" on success and the formatted error
// otherwise, so each case compares a single text; e.g. clearing the servers gives "network must
// have at least one server".
std::string outcome(const NetworkConfig& network) {
    const auto checked = validate(network);
    return checked ? "valid" : format_config_error(checked.error());
}

// One valid network that each case spoils in its own way.
NetworkConfig valid_network() {
    // Every field here passes every check: non-blank name, nickname and username, and one TLS
    // server with a host and port 6697. A case therefore sees only the fault it adds.
    NetworkConfig network("Net", IdentityConfig("nick", "user", "real"));
    network.servers.emplace_back("irc.example.org", 6697, TransportKind::TlsTcp);
    return network;
}

TEST(Records, ConstructorsKeepTheirTextsAndUseTheDefaults) {
    // An empty host and port 0 are kept as given; the constructor does not check them, and
    // validation reports them instead.
    const ServerConfig server("", 0, TransportKind::SecureWebSocket);
    EXPECT_EQ(server.host, "");
    EXPECT_EQ(server.port, 0);
    EXPECT_EQ(server.transport, TransportKind::SecureWebSocket);
    EXPECT_EQ(server.password, std::nullopt);
    // These defaults (verification on, invalid certificates refused, no pin, no client certificate
    // or key) are exactly what a wss server must keep, so switching only the transport stays
    // valid.
    EXPECT_EQ(server.tls, TlsConfig{});
    EXPECT_TRUE(server.tls.verify_certificates);
    EXPECT_FALSE(server.tls.accept_invalid_certificates);
    EXPECT_EQ(server.tls.pinned_fingerprint, std::nullopt);
    EXPECT_EQ(server.tls.client_certificate, std::nullopt);
    EXPECT_EQ(server.tls.client_key, std::nullopt);

    // The constructor keeps surrounding spaces and an empty realname as they are; only validation
    // judges blankness.
    const IdentityConfig identity(" nick ", "user", "");
    EXPECT_EQ(identity.nickname, " nick ");
    EXPECT_EQ(identity.username, "user");
    EXPECT_EQ(identity.realname, "");
    EXPECT_TRUE(identity.alternate_nicknames.empty());

    const NetworkConfig network("Net", identity);
    EXPECT_EQ(network.name, "Net");
    EXPECT_EQ(network.identity, identity);
    EXPECT_TRUE(network.servers.empty());
    EXPECT_TRUE(network.auto_join.empty());
    EXPECT_TRUE(network.preferred_capabilities.empty());
}

TEST(Records, DefaultConfiguration) {
    const AppConfig config = default_app_config();
    // Two calls compare equal, so the default is built the same way each time.
    EXPECT_EQ(config, default_app_config());
    EXPECT_EQ(config.active_network, "Nimbrel");
    ASSERT_EQ(config.networks.size(), 1u);

    const NetworkConfig& network = config.networks.front();
    EXPECT_EQ(network, default_network_config("VelorinUser"));
    EXPECT_EQ(network.name, "Nimbrel");
    ASSERT_EQ(network.servers.size(), 1u);
    ServerConfig expected_server("irc.nimbrel.net", 6697, TransportKind::TlsTcp);
    EXPECT_EQ(network.servers.front(), expected_server);
    EXPECT_EQ(network.identity, IdentityConfig("VelorinUser", "VelorinUser", "VelorinIRC"));
    EXPECT_EQ(network.auto_join, std::vector<std::string>{"#Nimbrel"});
    EXPECT_EQ(network.preferred_capabilities,
              (std::vector<std::string>{"server-time", "message-tags", "multi-prefix", "echo-message"}));
    EXPECT_EQ(outcome(network), "valid");

    // The name passed in becomes both nickname and username, while the realname stays fixed.
    EXPECT_EQ(default_network_config("Other").identity, IdentityConfig("Other", "Other", "VelorinIRC"));
}

// The first server, over WebSocket Secure.
ServerConfig& wss(NetworkConfig& network) {
    // Changes the transport in place and returns the server, so a case can set its tls fields in
    // one expression; needs at least one server, which valid_network provides.
    network.servers[0].transport = TransportKind::SecureWebSocket;
    return network.servers[0];
}

constexpr const char* wss_refused =
    "a wss server must verify certificates and cannot use a pinned fingerprint or client certificate";

// Cases that spoil two things fix the check order: name, then presence of servers, nickname,
// username, then each server fully (host, port, wss tls) before the next. Blank means whitespace,
// including tab, U+3000 and U+00A0, but U+200B is not blank.
TEST(Validate, ReportsTheFirstFaultInItsFixedOrder) {
    struct Case {
        const char* name;
        std::function<void(NetworkConfig&)> spoil;
        const char* expected;
    };
    const Case cases[] = {
        {"valid as built", [](NetworkConfig&) {}, "valid"},
        {"name of spaces and tabs", [](NetworkConfig& n) { n.name = " \t "; }, "network name cannot be empty"},
        {"name of ideographic spaces", [](NetworkConfig& n) { n.name = "\u3000\u3000"; }, "network name cannot be empty"},
        {"name of zero width spaces is not blank", [](NetworkConfig& n) { n.name = "\u200B"; }, "valid"},
        {"blank name before missing servers",
         [](NetworkConfig& n) { n.name = ""; n.servers.clear(); }, "network name cannot be empty"},
        {"no servers", [](NetworkConfig& n) { n.servers.clear(); }, "network must have at least one server"},
        {"no servers before a blank nickname",
         [](NetworkConfig& n) { n.servers.clear(); n.identity.nickname = ""; }, "network must have at least one server"},
        {"identity before the servers' contents",
         [](NetworkConfig& n) { n.identity.nickname = " "; n.servers[0].host = ""; }, "nickname cannot be empty"},
        {"nickname before user name",
         [](NetworkConfig& n) { n.identity.nickname = ""; n.identity.username = ""; }, "nickname cannot be empty"},
        {"blank user name", [](NetworkConfig& n) { n.identity.username = "\u00A0"; }, "username cannot be empty"},
        {"blank host before zero port",
         [](NetworkConfig& n) { n.servers[0].host = "\n"; n.servers[0].port = 0; }, "server host cannot be empty"},
        {"zero port on the second server",
         [](NetworkConfig& n) { n.servers.emplace_back("second.example.org", 0, TransportKind::TlsTcp); },
         "server port cannot be zero"},
        {"first server checked completely before the next",
         [](NetworkConfig& n) {
             // Port 0 on the first server is reported even though the second has an empty host, so
             // each server is finished before the next is looked at.
             n.servers[0].port = 0;
             n.servers.emplace_back("", 6697, TransportKind::TlsTcp);
         },
         "server port cannot be zero"},
        {"host with inner text and spaces", [](NetworkConfig& n) { n.servers[0].host = "  irc.example.org "; }, "valid"},
        {"port 1", [](NetworkConfig& n) { n.servers[0].port = 1; }, "valid"},
        {"port 65535", [](NetworkConfig& n) { n.servers[0].port = 65535; }, "valid"},
        {"empty realname and lists", [](NetworkConfig& n) { n.identity.realname = ""; n.auto_join.clear(); }, "valid"},
        {"wss with the default tls settings", [](NetworkConfig& n) { wss(n); }, "valid"},
        {"wss without verification", [](NetworkConfig& n) { wss(n).tls.verify_certificates = false; }, wss_refused},
        {"wss accepting invalid certificates",
         [](NetworkConfig& n) { wss(n).tls.accept_invalid_certificates = true; }, wss_refused},
        {"wss with a pinned fingerprint", [](NetworkConfig& n) { wss(n).tls.pinned_fingerprint = "AB:CD"; },
         wss_refused},
        {"wss with a client key alone", [](NetworkConfig& n) { wss(n).tls.client_key = "key.pem"; }, wss_refused},
        {"wss on the second server",
         [](NetworkConfig& n) {
             // The wss rule applies to every server, not only the first; here only the second
             // carries a client certificate.
             n.servers.emplace_back("second.example.org", 443, TransportKind::SecureWebSocket);
             n.servers[1].tls.client_certificate = "cert.pem";
         },
         wss_refused},
        {"zero port before the wss settings",
         [](NetworkConfig& n) {
             // Both faults are on one server, and the port is reported, so the port check precedes
             // the wss tls check.
             wss(n).tls.verify_certificates = false;
             n.servers[0].port = 0;
         },
         "server port cannot be zero"},
        {"tls over tcp may turn verification off",
         [](NetworkConfig& n) {
             // Over plain TLS both relaxations are allowed; only wss refuses them.
             n.servers[0].tls.verify_certificates = false;
             n.servers[0].tls.accept_invalid_certificates = true;
         },
         "valid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkConfig network = valid_network();
        c.spoil(network);
        // A copy taken after spoiling, so the check below proves validate leaves the record
        // untouched.
        const NetworkConfig before = network;
        EXPECT_EQ(outcome(network), c.expected);
        EXPECT_EQ(network, before);
    }
}

TEST(Validate, RefusesALineBreakOrNulInEveryTextThatGoesToTheServer) {
    using namespace std::string_literals;
    struct Field {
        const char* name;
        std::function<void(NetworkConfig&, const std::string&)> put;
        const char* refused;
    };
    const Field fields[] = {
        {"nickname", [](NetworkConfig& n, const std::string& t) { n.identity.nickname = "nick" + t; },
         "nickname cannot contain CR, LF or NUL"},
        {"alternate nickname",
         [](NetworkConfig& n, const std::string& t) { n.identity.alternate_nicknames = {"alt", "alt" + t}; },
         "alternate nickname cannot contain CR, LF or NUL"},
        {"user name", [](NetworkConfig& n, const std::string& t) { n.identity.username = "user" + t; },
         "username cannot contain CR, LF or NUL"},
        {"real name", [](NetworkConfig& n, const std::string& t) { n.identity.realname = "real" + t; },
         "realname cannot contain CR, LF or NUL"},
        {"password of the second server",
         [](NetworkConfig& n, const std::string& t) {
             // Only the second server gets a password, so passwords are checked on every server.
             n.servers.emplace_back("second.example.org", 6697, TransportKind::TlsTcp);
             n.servers[1].password = "pw" + t;
         },
         "server password cannot contain CR, LF or NUL"},
        {"auto-join channel", [](NetworkConfig& n, const std::string& t) { n.auto_join = {"#a", "#b" + t}; },
         "auto-join channel cannot contain CR, LF or NUL"},
        {"capability",
         [](NetworkConfig& n, const std::string& t) { n.preferred_capabilities = {"server-time", "sasl" + t}; },
         "capability cannot contain CR, LF or NUL"},
    };
    // The s suffix makes the last string hold the NUL and the x; a plain literal would end at the
    // NUL.
    const std::string breaks[] = {"\r\nQUIT :bye", "\r", "\nJOIN 0", "\0x"s};
    for (const Field& field : fields) {
        for (const std::string& text : breaks) {
            SCOPED_TRACE(std::string(field.name) + " with " + ::testing::PrintToString(text));
            NetworkConfig network = valid_network();
            field.put(network, text);
            EXPECT_EQ(outcome(network), field.refused);
        }
        // Other control bytes and the empty text are not refused.
        NetworkConfig network = valid_network();
        // Appended to the base text, e.g. the nickname becomes "nick" followed by a tab and byte
        // 1, which validates.
        field.put(network, "\t\x01");
        EXPECT_EQ(outcome(network), "valid") << field.name;
    }
}

// Loading runs the same validation, so a bad identity line makes load_config_file fail with the
// same formatted text that validate gives.
TEST_F(ValidationAtLoad, RefusesLineBreaksTheFileWritesAsEscapes) {
    // The TOML reader turns the escapes into the characters themselves.
    const std::pair<const char*, const char*> cases[] = {
        {R"(nickname = "nick\r")", "nickname cannot contain CR, LF or NUL"},
        {R"(realname = "Real\r\nQUIT :owned")", "realname cannot contain CR, LF or NUL"},
        {R"(realname = "Real\u0000")", "realname cannot contain CR, LF or NUL"},
    };
    const auto path = file("velorinirc.toml");
    for (const auto& [identity_line, refused] : cases) {
        SCOPED_TRACE(identity_line);
        // The file holds one identity line from the case, plus whichever of nickname or realname
        // that line does not set. E.g. for the nickname line, realname = "" is added, so each
        // field appears once.
        write_bytes(path, std::string(R"(active_network = "Net"

[[networks]]
name = "Net"
auto_join = []
preferred_capabilities = []

[networks.identity]
alternate_nicknames = []
username = "user"
)") + (std::string_view(identity_line).starts_with("nick") ? "realname = \"\"\n" : "nickname = \"nick\"\n") +
                              identity_line + R"(

[[networks.servers]]
host = "irc.example.org"
port = 6697
transport = "TlsTcp"
tls = { verify_certificates = true, accept_invalid_certificates = false }
)");
        const auto loaded = load_config_file(path);
        ASSERT_FALSE(loaded);
        // The load error is the validation error itself, not a TOML read error.
        EXPECT_EQ(format_config_error(loaded.error()), refused);
    }
}

TEST(Validate, ConstructedRecordsNeedTheirMissingParts) {
    // A record built with no servers fails on that first. An added server with an empty host and
    // port 0 then reports the host, as the host check comes before the port check.
    NetworkConfig network("Net", IdentityConfig("nick", "user", ""));
    EXPECT_EQ(outcome(network), "network must have at least one server");
    network.servers.emplace_back("", 0, TransportKind::TlsTcp);
    EXPECT_EQ(outcome(network), "server host cannot be empty");
}

TEST(FormatConfigError, FixedTextsAndPrefixes) {
    const std::pair<ConfigError, const char*> cases[] = {
        {EmptyNetworkName{}, "network name cannot be empty"},
        {NoServers{}, "network must have at least one server"},
        {EmptyServerHost{}, "server host cannot be empty"},
        {ZeroServerPort{}, "server port cannot be zero"},
        {EmptyNickname{}, "nickname cannot be empty"},
        {EmptyUsername{}, "username cannot be empty"},
        {UnsupportedWssTls{}, wss_refused},
        {Io{"Permission denied"}, "io error: Permission denied"},
        {TomlRead{"missing field `host`"}, "toml read error: missing field `host`"},
        {TomlWrite{"path contains invalid UTF-8 characters"},
         "toml write error: path contains invalid UTF-8 characters"},
    };
    // Io, TomlRead and TomlWrite carry their own text after a fixed prefix; the others map to
    // fixed texts.
    for (const auto& [error, text] : cases) EXPECT_EQ(format_config_error(error), text);
}

}  // namespace
}  // namespace velorin::config
