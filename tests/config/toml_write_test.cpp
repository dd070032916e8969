/*
 * Tests serialize_app_config: the exact text it writes, how it escapes strings, that its output
 * reads back equal and writes again to the same bytes, and which values it refuses. The expected
 * texts pin the layout: active_network first, then one [[networks]] section per network with its
 * servers as [[networks.servers]] and [networks.servers.tls] sections and the identity last.
 * Arrays of two or more strings go one per line with a trailing comma, while empty and one-element
 * arrays stay inline. A network without servers writes servers = [] instead, and absent optional
 * keys are left out.
 */
#include "config/toml_format.hpp"

#include "config_test_support.hpp"

namespace velorin::config {
namespace {

constexpr std::string_view default_text = R"(active_network = "Nimbrel"

[[networks]]
name = "Nimbrel"
auto_join = ["#Nimbrel"]
preferred_capabilities = [
    "server-time",
    "message-tags",
    "multi-prefix",
    "echo-message",
]

[[networks.servers]]
host = "irc.nimbrel.net"
port = 6697
transport = "TlsTcp"

[networks.servers.tls]
verify_certificates = true
accept_invalid_certificates = false

[networks.identity]
nickname = "VelorinUser"
alternate_nicknames = []
username = "VelorinUser"
realname = "VelorinIRC"
)";

// Two networks: every optional value present on one server, none on the
// other, and a network without servers.
AppConfig rich_config() {
    // Covers each optional branch: the full server writes password and all three optional tls
    // keys, the plain one none, and Second has no servers.
    AppConfig config;
    config.active_network = "Second";
    NetworkConfig first("First", IdentityConfig("nick", "user", "Real Name"));
    first.identity.alternate_nicknames = {"nick_", "nick__"};
    first.auto_join = {"#a"};
    ServerConfig plain("a.example.org", 6697, TransportKind::TlsTcp);
    ServerConfig full("b.example.org", 443, TransportKind::SecureWebSocket);
    full.password = "secret";
    full.tls = {false, true, "AB:CD", "/home/u/cert.pem", "key.pem"};
    first.servers = {plain, full};
    NetworkConfig second("Second", IdentityConfig("n", "u", ""));
    config.networks = {first, second};
    return config;
}

constexpr std::string_view rich_text = R"(active_network = "Second"

[[networks]]
name = "First"
auto_join = ["#a"]
preferred_capabilities = []

[[networks.servers]]
host = "a.example.org"
port = 6697
transport = "TlsTcp"

[networks.servers.tls]
verify_certificates = true
accept_invalid_certificates = false

[[networks.servers]]
host = "b.example.org"
port = 443
transport = "SecureWebSocket"
password = "secret"

[networks.servers.tls]
verify_certificates = false
accept_invalid_certificates = true
pinned_fingerprint = "AB:CD"
client_certificate = "/home/u/cert.pem"
client_key = "key.pem"

[networks.identity]
nickname = "nick"
alternate_nicknames = [
    "nick_",
    "nick__",
]
username = "user"
realname = "Real Name"

[[networks]]
name = "Second"
servers = []
auto_join = []
preferred_capabilities = []

[networks.identity]
nickname = "n"
alternate_nicknames = []
username = "u"
realname = ""
)";

// Texts that need escaping, and text that must stay as it is.
AppConfig awkward_config() {
    AppConfig config;
    // Holds a quote, a backslash, a line break, a tab, a carriage return and two control bytes,
    // each of which has to be escaped.
    config.active_network = "quote \" backslash \\ line\nbreak\ttab\r\x01\x7F";
    // The length 12 keeps the NUL and the text after it, which the C-string constructor would cut
    // off at the NUL.
    config.networks.emplace_back(std::string("nul \0 inside", 12), IdentityConfig("Ñandú", "日本語", "emoji 🎉 \u2028"));
    config.networks[0].servers.emplace_back("'single'", 1, TransportKind::TlsTcp);
    config.networks[0].servers[0].tls.client_key = "C:\\keys\\\"a\".pem";
    config.networks[0].auto_join = {"", "\"\"\"", "#a#b"};
    return config;
}

TEST(SerializeAppConfig, WritesTheFixedLayout) {
    EXPECT_EQ(serialize_app_config(default_app_config()).value(), default_text);
    EXPECT_EQ(serialize_app_config(rich_config()).value(), rich_text);
    EXPECT_EQ(serialize_app_config(AppConfig{}).value(), "active_network = \"\"\nnetworks = []\n");
}

TEST(SerializeAppConfig, EscapesTexts) {
    AppConfig config;
    // The literal is split after \x01 so that the f is not read as part of the hex escape.
    config.active_network = "a\"b\\c\nd\te\x01" "f\x7Fg\rh é";
    EXPECT_EQ(serialize_app_config(config).value(),
              "active_network = \"a\\\"b\\\\c\\nd\\te\\u0001f\\u007Fg\\u000Dh é\"\nnetworks = []\n");
}

TEST(SerializeAppConfig, ReadsBackEqualAndWritesAgainTheSameBytes) {
    const std::pair<const char*, AppConfig> cases[] = {
        {"default", default_app_config()},
        {"rich", rich_config()},
        {"awkward texts", awkward_config()},
        {"empty", AppConfig{}},
    };
    for (const auto& [name, config] : cases) {
        SCOPED_TRACE(name);
        const auto text = serialize_app_config(config);
        ASSERT_TRUE(text) << text.error().message;
        const auto read = parse_app_config(*text);
        ASSERT_TRUE(read) << format_toml_read_error(read.error());
        EXPECT_EQ(*read, config);
        // Writing the read-back config must give the same bytes, so the layout survives a load and
        // save unchanged.
        EXPECT_EQ(serialize_app_config(*read).value(), *text);
    }
}

TEST(SerializeAppConfig, RefusesWhatTomlCannotHold) {
    struct Case {
        const char* name;
        void (*spoil)(AppConfig&);
        const char* message;
    };
    // Invalid UTF-8 in a path field and in a plain text field gives different messages, so both
    // kinds are checked.
    const Case cases[] = {
        {"client certificate path of invalid UTF-8",
         [](AppConfig& c) { c.networks[0].servers[0].tls.client_certificate = "/tmp/\xFF\xFE.pem"; },
         "path contains invalid UTF-8 characters"},
        {"client key path of invalid UTF-8",
         [](AppConfig& c) { c.networks[0].servers[0].tls.client_key = "\xC3"; }, "path contains invalid UTF-8 characters"},
        {"text of invalid UTF-8", [](AppConfig& c) { c.networks[0].identity.realname = "caf\xE9"; },
         "text contains invalid UTF-8 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppConfig config = default_app_config();
        c.spoil(config);
        const auto text = serialize_app_config(config);
        ASSERT_FALSE(text);
        EXPECT_EQ(text.error().message, c.message);
    }
}

}  // namespace
}  // namespace velorin::config
