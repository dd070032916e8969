/*
 * Tests how parse_app_config maps TOML text onto AppConfig and how format_toml_read_error displays
 * its failures. Builder helpers produce complete files that differ only in the server section or
 * in one inline network, so each case changes a single thing. Faults carry a message naming the
 * value found and the type expected or the field missing, a span into the source, the key path and
 * the full text. The display prints the faulty line under a gutter with carets beneath the span.
 * Tables may also be written as arrays by field position; unknown keys are ignored and repeated
 * keys are refused.
 */
#include "config/toml_format.hpp"

#include "config_test_support.hpp"

#include <string_view>

namespace velorin::config {
namespace {

// A complete file whose last section is the server; each case adds the
// server's keys (or anything else) at the end.
std::string file_ending_in_server(std::string_view server_keys) {
    return std::string(R"(active_network = "Net"

[[networks]]
name = "Net"
auto_join = []
preferred_capabilities = []

[networks.identity]
nickname = "nick"
alternate_nicknames = []
username = "user"
realname = ""

[[networks.servers]]
)") + std::string(server_keys);
}

// Both flags are required, as the "tls flag missing" case shows, so this line holds the smallest
// tls table the reader takes.
constexpr std::string_view tls_line =
    "tls = { verify_certificates = true, accept_invalid_certificates = false }\n";

// Appends the required tls table after the given keys, so a case only has to vary host, port or
// transport.
std::string server_with(std::string_view keys) { return file_ending_in_server(std::string(keys) + std::string(tls_line)); }

// The same file with the network table written by the case.
std::string file_with_network(std::string_view network) {
    return "active_network = \"Net\"\nnetworks = [" + std::string(network) + "]\n";
}

// Holds all four identity fields, so network cases can vary the other keys while identity stays
// valid.
constexpr std::string_view good_identity =
    R"(identity = { nickname = "nick", alternate_nicknames = [], username = "user", realname = "" })";
constexpr std::string_view good_server =
    R"({ host = "h", port = 1, transport = "TlsTcp", tls = { verify_certificates = true, accept_invalid_certificates = false } })";

// Turns success into the word "read", so a case that unexpectedly parses fails with a readable
// mismatch.
std::string message_of(const std::string& text) {
    const auto parsed = parse_app_config(text);
    return parsed ? "read" : parsed.error().message;
}

// Each case builds a file with one fault and expects the reader's message word for word.
TEST(ParseAppConfig, ReportsEachFaultWithItsMessage) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    // Left open after servers, so each case appends identity, the lists and the closing brace. It
    // is 30 characters, and "server as a string" cuts the last 15, " servers = [], ", to write
    // servers again holding a string.
    const std::string network_head = R"({ name = "Net", servers = [], )";
    // Missing fields are reported in field order: host before tls, identity before auto_join,
    // username before realname. A wrong value met first wins over a missing key. A date-time given
    // as identity yields a missing nickname, and 0x10 is reported as its value 16.
    const Case cases[] = {
        {"empty file", "", "missing field `active_network`"},
        {"port above the range", server_with("host = \"h\"\nport = 70000\ntransport = \"TlsTcp\"\n"),
         "invalid value: integer `70000`, expected u16"},
        {"negative port", server_with("host = \"h\"\nport = -1\ntransport = \"TlsTcp\"\n"),
         "invalid value: integer `-1`, expected u16"},
        {"port as a string", server_with("host = \"h\"\nport = \"6697\"\ntransport = \"TlsTcp\"\n"),
         "invalid type: string \"6697\", expected u16"},
        {"port as a float", server_with("host = \"h\"\nport = 6697.0\ntransport = \"TlsTcp\"\n"),
         "invalid type: floating point `6697.0`, expected u16"},
        {"transport in lower case", server_with("host = \"h\"\nport = 1\ntransport = \"tlstcp\"\n"),
         "unknown variant `tlstcp`, expected `TlsTcp` or `SecureWebSocket`"},
        {"transport as an integer", server_with("host = \"h\"\nport = 1\ntransport = 5\n"), "wanted string or table"},
        {"transport as an empty table", server_with("host = \"h\"\nport = 1\ntransport = {}\n"),
         "wanted exactly 1 element, found 0 elements"},
        {"transport table of two entries",
         server_with("host = \"h\"\nport = 1\ntransport = { TlsTcp = {}, SecureWebSocket = {} }\n"),
         "wanted exactly 1 element, more than 1 element"},
        {"transport table of an unknown name", server_with("host = \"h\"\nport = 1\ntransport = { Tcp = {} }\n"),
         "unknown variant `Tcp`, expected `TlsTcp` or `SecureWebSocket`"},
        {"transport table holding a value", server_with("host = \"h\"\nport = 1\ntransport = { TlsTcp = { a = 1 } }\n"),
         "expected empty table"},
        {"transport table holding a string", server_with("host = \"h\"\nport = 1\ntransport = { TlsTcp = \"\" }\n"),
         "expected table, found string"},
        {"host with a capital letter", server_with("Host = \"h\"\nport = 1\ntransport = \"TlsTcp\"\n"),
         "missing field `host`"},
        {"host and tls missing", file_ending_in_server("port = 1\ntransport = \"TlsTcp\"\n"), "missing field `host`"},
        {"tls missing", file_ending_in_server("host = \"h\"\nport = 1\ntransport = \"TlsTcp\"\n"), "missing field `tls`"},
        {"a wrong value is found before a missing key", server_with("port = \"1\"\ntransport = \"TlsTcp\"\n"),
         "invalid type: string \"1\", expected u16"},
        {"flag as a string",
         file_ending_in_server("host = \"h\"\nport = 1\ntransport = \"TlsTcp\"\n"
                               "tls = { verify_certificates = \"yes\", accept_invalid_certificates = false }\n"),
         "invalid type: string \"yes\", expected a boolean"},
        {"tls flag missing",
         file_ending_in_server("host = \"h\"\nport = 1\ntransport = \"TlsTcp\"\ntls = { verify_certificates = true }\n"),
         "missing field `accept_invalid_certificates`"},
        {"client key as an integer",
         file_ending_in_server("host = \"h\"\nport = 1\ntransport = \"TlsTcp\"\n"
                               "tls = { verify_certificates = true, accept_invalid_certificates = false, client_key = 5 }\n"),
         "invalid type: integer `5`, expected path string"},
        {"server as a string", file_with_network(network_head.substr(0, network_head.size() - 15) +
                                                 "servers = [\"irc\"], " + std::string(good_identity) +
                                                 ", auto_join = [], preferred_capabilities = [] }"),
         "invalid type: string \"irc\", expected struct ServerConfig"},
        {"network without auto_join",
         file_with_network(R"({ name = "Net", servers = [], )" + std::string(good_identity) +
                           ", preferred_capabilities = [] }"),
         "missing field `auto_join`"},
        {"network without identity and auto_join",
         file_with_network(R"({ name = "Net", servers = [], preferred_capabilities = [] })"), "missing field `identity`"},
        {"network without preferred_capabilities",
         file_with_network(R"({ name = "Net", servers = [], auto_join = [], )" + std::string(good_identity) + " }"),
         "missing field `preferred_capabilities`"},
        {"auto_join as a string",
         file_with_network(network_head + std::string(good_identity) + R"(, auto_join = "#a", preferred_capabilities = [] })"),
         "invalid type: string \"#a\", expected a sequence"},
        {"auto_join holding an integer",
         file_with_network(network_head + std::string(good_identity) + ", auto_join = [5], preferred_capabilities = [] }"),
         "invalid type: integer `5`, expected a string"},
        {"identity without user name and realname",
         file_with_network(network_head + R"(identity = { nickname = "n", alternate_nicknames = [] }, auto_join = [], preferred_capabilities = [] })"),
         "missing field `username`"},
        {"identity without alternate nicknames",
         file_with_network(network_head + R"(identity = { nickname = "n", username = "u", realname = "" }, auto_join = [], preferred_capabilities = [] })"),
         "missing field `alternate_nicknames`"},
        {"identity as a short array",
         file_with_network(network_head + R"(identity = ["n", [], "u"], auto_join = [], preferred_capabilities = [] })"),
         "invalid length 3, expected struct IdentityConfig with 4 elements"},
        {"identity as a string",
         file_with_network(network_head + R"(identity = "n\tx", auto_join = [], preferred_capabilities = [] })"),
         "invalid type: string \"n\\tx\", expected struct IdentityConfig"},
        {"identity as a boolean",
         file_with_network(network_head + "identity = true, auto_join = [], preferred_capabilities = [] }"),
         "invalid type: boolean `true`, expected struct IdentityConfig"},
        {"identity as a date-time",
         file_with_network(network_head + "identity = 1979-05-27T07:32:00Z, auto_join = [], preferred_capabilities = [] }"),
         "missing field `nickname`"},
        {"nickname as a date", file_with_network(network_head + R"(identity = { nickname = 1979-05-27, alternate_nicknames = [], username = "u", realname = "" }, auto_join = [], preferred_capabilities = [] })"),
         "invalid type: map, expected a string"},
        {"network as an integer", "active_network = \"\"\nnetworks = [1]\n",
         "invalid type: integer `1`, expected struct NetworkConfig"},
        {"network as a short array", "active_network = \"\"\nnetworks = [[\"Net\", []]]\n",
         "invalid length 2, expected struct NetworkConfig with 5 elements"},
        {"networks as a table", "active_network = \"\"\nnetworks = {}\n", "invalid type: map, expected a sequence"},
        {"active network missing", "networks = []\n", "missing field `active_network`"},
        {"active network as an integer", "active_network = 0x10\nnetworks = []\n",
         "invalid type: integer `16`, expected a string"},
        {"repeated key", server_with("host = \"h\"\nport = 1\ntransport = \"TlsTcp\"\nhost = \"g\"\n"), "duplicate key"},
        {"repeated name", "active_network = \"\"\n[[networks]]\nname = \"a\"\nname = \"b\"\n", "duplicate key"},
        {"repeated table",
         file_ending_in_server("host = \"h\"\nport = 1\ntransport = \"TlsTcp\"\n[networks.servers.tls]\n"
                               "verify_certificates = true\naccept_invalid_certificates = false\n[networks.servers.tls]\n"),
         "duplicate key"},
        {"syntax error", "active_network = \n", "Error while parsing key-value pair: expected value, saw '\\n'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The built text is printed on failure, since the case name alone does not show the file.
        EXPECT_EQ(message_of(c.text), c.message) << c.text;
    }
}

TEST(ParseAppConfig, ReadsEveryAcceptedForm) {
    struct Case {
        const char* name;
        std::string text;
        ServerConfig server;
    };
    // Built from host, port and transport only; password and the optional tls fields are left at
    // their defaults.
    ServerConfig websocket("h", 443, TransportKind::SecureWebSocket);
    ServerConfig zero_port("h", 0, TransportKind::TlsTcp);
    ServerConfig hex_port("h", 6697, TransportKind::TlsTcp);
    ServerConfig with_everything("h", 1, TransportKind::TlsTcp);
    with_everything.password = "secret";
    // The order is verify_certificates, accept_invalid_certificates, pinned_fingerprint,
    // client_certificate, client_key, the same order the positional array form uses after host,
    // port, transport and password.
    with_everything.tls = {false, true, "AB:CD", "/home/u/cert.pem", "key.pem"};
    // 0x1A29 = 4096 + 10·256 + 2·16 + 9 = 6697, and 0b1_1010_0010_1001 groups into hex digits 1,
    // A, 2, 9, the same 6697, since underscores only separate digits. Unknown keys, even tables
    // and dates, are skipped, and a positional server array ignores elements after tls.
    const Case cases[] = {
        {"transport as a table holding an empty table",
         server_with("host = \"h\"\nport = 443\ntransport = { SecureWebSocket = {} }\n"), websocket},
        {"transport as a table holding an empty array",
         server_with("host = \"h\"\nport = 443\ntransport = { SecureWebSocket = [] }\n"), websocket},
        {"port zero", server_with("host = \"h\"\nport = 0\ntransport = \"TlsTcp\"\n"), zero_port},
        {"port in hexadecimal", server_with("host = \"h\"\nport = 0x1A29\ntransport = \"TlsTcp\"\n"), hex_port},
        {"port in binary with separators", server_with("host = \"h\"\nport = 0b1_1010_0010_1001\ntransport = \"TlsTcp\"\n"),
         hex_port},
        {"unknown keys of every kind", server_with("host = \"h\"\nport = 6697\ntransport = \"TlsTcp\"\nextra = { a = [1, \"x\"] }\nwhen = 1979-05-27\n"),
         hex_port},
        {"every optional key, as sections",
         file_ending_in_server("host = \"h\"\nport = 1\ntransport = \"TlsTcp\"\npassword = \"secret\"\n\n"
                               "[networks.servers.tls]\nverify_certificates = false\naccept_invalid_certificates = true\n"
                               "pinned_fingerprint = \"AB:CD\"\nclient_certificate = \"/home/u/cert.pem\"\n"
                               "client_key = 'key.pem'\nunknown = 3.5\n"),
         with_everything},
        {"server as an array by position, extra elements ignored",
         file_with_network(R"({ name = "Net", )" + std::string(good_identity) +
                           R"(, auto_join = [], preferred_capabilities = [], servers = [)"
                           R"(["h", 1, "TlsTcp", "secret", [false, true, "AB:CD", "/home/u/cert.pem", "key.pem"], "extra"]] })"),
         with_everything},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parse_app_config(c.text);
        ASSERT_TRUE(parsed) << format_toml_read_error(parsed.error());
        ASSERT_EQ(parsed->networks.size(), 1u);
        ASSERT_EQ(parsed->networks[0].servers.size(), 1u);
        // Only the single server is compared; the rest of each file comes from the shared
        // builders.
        EXPECT_EQ(parsed->networks[0].servers[0], c.server);
    }
}

TEST(ParseAppConfig, ReadsTheWholeConfiguration) {
    // The file mixes the layouts the reader accepts: a comment, an unknown root key, identity as a
    // positional array, dotted identity keys plus an extra one, an unknown network key, and
    // transport as a dotted key holding an empty table.
    const auto parsed = parse_app_config(R"(# kept by hand
unknown_root = "ignored"
active_network = "Second"

[[networks]]
name = "First"
servers = []
auto_join = ["#a", "#b"]
preferred_capabilities = ["server-time"]
identity = ["nick", ["nick_", "nick__"], "user", "Real Name"]

[[networks]]
name = "Second"
favourite = [1, "two", { three = 3 }]
auto_join = []
preferred_capabilities = []
identity.nickname = "n"
identity.alternate_nicknames = []
identity.username = "u"
identity.realname = ""
identity.colour = "blue"
[[networks.servers]]
host = "a"
port = 1
transport = "TlsTcp"
tls = { verify_certificates = true, accept_invalid_certificates = false }
[[networks.servers]]
host = "b"
port = 2
transport.SecureWebSocket = {}
tls = { verify_certificates = true, accept_invalid_certificates = false }
)");
    ASSERT_TRUE(parsed) << format_toml_read_error(parsed.error());

    // Unknown keys leave no trace in the result, and servers = [] gives an empty server list.
    AppConfig expected;
    expected.active_network = "Second";
    NetworkConfig first("First", IdentityConfig("nick", "user", "Real Name"));
    first.identity.alternate_nicknames = {"nick_", "nick__"};
    first.auto_join = {"#a", "#b"};
    first.preferred_capabilities = {"server-time"};
    NetworkConfig second("Second", IdentityConfig("n", "u", ""));
    second.servers = {ServerConfig("a", 1, TransportKind::TlsTcp), ServerConfig("b", 2, TransportKind::SecureWebSocket)};
    expected.networks = {first, second};
    EXPECT_EQ(*parsed, expected);

    // The expected AppConfig{} means the default config has an empty active_network and no
    // networks.
    const auto empty = parse_app_config("active_network = \"\"\nnetworks = []\n");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, AppConfig{});
}

TEST(ParseAppConfig, ShowsTheFaultyLineAndMarksTheValue) {
    const std::string text = server_with("host = \"h\"\nport = \"6697\"\ntransport = \"TlsTcp\"\n");
    const auto parsed = parse_app_config(text);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().source, text);
    // Column 8 is the opening quote after "port = ". The six carets cover "6697" with both quotes,
    // and the gutter is as wide as the two-digit line number plus a space.
    EXPECT_EQ(format_toml_read_error(parsed.error()),
              "TOML parse error at line 16, column 8\n"
              "   |\n"
              "16 | port = \"6697\"\n"
              "   |        ^^^^^^\n"
              "invalid type: string \"6697\", expected u16");
}

TEST(ParseAppConfig, PositionsCountCharactersAndPointAtTheTableAtFault) {
    struct Case {
        const char* name;
        std::string text;
        std::string display;
    };
    // For a missing key, the span is the whole section header: 20 carets under
    // [[networks.servers]]. Columns count characters, so the 5 after "identity = " is at 56, while
    // its UTF-8 byte offset would be 58 because Ñ and ú take two bytes each. The syntax fault
    // points at the second comma, column 15, and a line ending in \r\n is shown without the \r.
    const Case cases[] = {
        {"missing key marks the section header", file_ending_in_server("host = \"h\"\n"),
         "TOML parse error at line 14, column 1\n"
         "   |\n"
         "14 | [[networks.servers]]\n"
         "   | ^^^^^^^^^^^^^^^^^^^^\n"
         "missing field `port`"},
        {"column counted in characters after non-ASCII text",
         "active_network = \"\"\nnetworks = [{ name = \"Ñandú\", servers = [], identity = 5 }]\n",
         "TOML parse error at line 2, column 56\n"
         "  |\n"
         "2 | networks = [{ name = \"Ñandú\", servers = [], identity = 5 }]\n"
         "  |                                                        ^\n"
         "invalid type: integer `5`, expected struct IdentityConfig"},
        {"empty file marks the first column", "",
         "TOML parse error at line 1, column 1\n"
         "  |\n"
         "1 | \n"
         "  | ^\n"
         "missing field `active_network`"},
        {"syntax error at its place", "active_network = \"x\"\nnetworks = [1,,2]\n",
         "TOML parse error at line 2, column 15\n"
         "  |\n"
         "2 | networks = [1,,2]\n"
         "  |               ^\n"
         "Error while parsing array: expected value or closing ']', saw comma"},
        {"line shown without its carriage return", "active_network = 5\r\nnetworks = []\r\n",
         "TOML parse error at line 1, column 18\n"
         "  |\n"
         "1 | active_network = 5\n"
         "  |                  ^\n"
         "invalid type: integer `5`, expected a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parse_app_config(c.text);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(format_toml_read_error(parsed.error()), c.display);
    }
}

TEST(FormatTomlReadError, WithoutAPositionNamesTheKeyPath) {
    // The fields are the message, no span, the key path and the source. Without a span the display
    // drops the excerpt and names the path joined by dots.
    const TomlReadError error{"missing field `host`", std::nullopt, {"networks", "servers"}, "text"};
    EXPECT_EQ(format_toml_read_error(error), "missing field `host`\nin `networks.servers`");
}

}  // namespace
}  // namespace velorin::config
