/*
 * Tests the server form. default_server_form and server_form_from_network render a network as text
 * fields, and network_from_server_form goes the other way. It trims the fields, parses the port
 * and the channel list, and checks required fields, then spaces, then the port, returning the
 * first refusal in the interface language. Given the stored network being edited, it keeps what
 * the form does not show, and an unchanged form gives the stored network back as it was.
 * validation_message and parse_channel_list are then checked on their own.
 */
#include "bin/gui/server_form.hpp"

#include "config/error.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace velorin::gui {
namespace {

using config::IdentityConfig;
using config::NetworkConfig;
using config::ServerConfig;
using config::TransportKind;

// Starts from the valid default form and applies one change, so each case differs only in the
// fields it sets.
ServerForm form_with(const std::function<void(ServerForm&)>& change) {
    ServerForm form = default_server_form();
    change(form);
    return form;
}

TEST(ServerForm, DefaultFormDescribesTheBuiltInNetwork) {
    const ServerForm form = default_server_form();
    // Field order is name, host, port, nickname, user name, real name, channels and transport.
    EXPECT_EQ(form, (ServerForm{"Nimbrel", config::default_server_host, "6697", "VelorinUser", "VelorinUser",
                                "VelorinIRC", "#Nimbrel", TransportKind::TlsTcp}));
    // The built-in network renders to the same form.
    EXPECT_EQ(server_form_from_network(config::default_network_config("VelorinUser")), form);
}

TEST(ServerForm, FormOfANetwork) {
    NetworkConfig network("Libera", IdentityConfig("ana", "ana_u", ""));
    network.identity.alternate_nicknames = {"ana_"};
    network.servers.emplace_back("irc.libera.chat", 7000, TransportKind::SecureWebSocket);
    network.servers.emplace_back("other.example", 6697, TransportKind::TlsTcp);
    network.servers.front().password = "secret";
    network.auto_join = {"#one", "&two", "#three"};
    // Only the first server is shown, alternate nicknames and the password are not shown, an empty
    // real name stays empty and channels are joined with a comma and a space.
    EXPECT_EQ(server_form_from_network(network),
              (ServerForm{"Libera", "irc.libera.chat", "7000", "ana", "ana_u", "", "#one, &two, #three",
                          TransportKind::SecureWebSocket}));

    network.servers.clear();
    network.auto_join.clear();
    // Without servers the host is empty and the port and transport fall back to 6697 over TLS TCP.
    EXPECT_EQ(server_form_from_network(network),
              (ServerForm{"Libera", "", "6697", "ana", "ana_u", "", "", TransportKind::TlsTcp}));
}

// One refused form: a trace name, the interface language, the change made to the default form and
// the exact message expected.
struct RejectCase {
    const char* name;
    Language language;
    std::function<void(ServerForm&)> change;
    std::string message;
};

TEST(NetworkFromServerForm, ChecksRunInOrderAndSpeakTheInterfaceLanguage) {
    // The checks run in this order: required network name, host, nickname and user; then spaces in
    // host, nickname and user; then the port. Tab, U+3000 and U+00A0 all count as blank or as
    // space.
    const RejectCase cases[] = {
        {"empty form names the first required field", Language::Spanish, [](ServerForm& f) { f = ServerForm{}; },
         "nombre de red requerido"},
        {"blank name", Language::English, [](ServerForm& f) { f.name = " \t\u3000"; }, "network name is required"},
        {"empty host", Language::Spanish, [](ServerForm& f) { f.host = ""; }, "servidor requerido"},
        {"blank nickname", Language::Spanish, [](ServerForm& f) { f.nickname = "  "; }, "nick requerido"},
        {"blank user name", Language::English, [](ServerForm& f) { f.username = "\n"; }, "user is required"},
        {"every required field before any space check", Language::Spanish,
         [](ServerForm& f) {
             // The host has a space but the user is empty, and the missing required field is
             // reported first.
             f.host = "a b";
             f.username = "";
         },
         "usuario requerido"},
        {"space inside the nickname", Language::Spanish, [](ServerForm& f) { f.nickname = "Velorin User"; },
         "nick no puede contener espacios"},
        {"host checked before nickname", Language::English,
         [](ServerForm& f) {
             f.host = "irc.\texample.net";
             f.nickname = "a b";
         },
         "server cannot contain spaces"},
        {"no-break space inside the user name", Language::Spanish, [](ServerForm& f) { f.username = "a\u00a0b"; },
         "usuario no puede contener espacios"},
        {"spaces before the port", Language::Spanish,
         [](ServerForm& f) {
             // A space in the nickname is reported before port 0.
             f.nickname = "a b";
             f.port = "0";
         },
         "nick no puede contener espacios"},
        {"Chinese puts the label last", Language::Chinese, [](ServerForm& f) { f.name = ""; }, "必须填写网络名称"},
        {"Japanese no-spaces", Language::Japanese, [](ServerForm& f) { f.host = "a b"; }, "サーバーに空白は使えません"},
        {"French apostrophe", Language::French, [](ServerForm& f) { f.nickname = "a b"; },
         "pseudo ne peut pas contenir d’espaces"},
        {"Basque required", Language::Basque, [](ServerForm& f) { f.username = ""; },
         "erabiltzailea beharrezkoa da"},
        {"German port", Language::German, [](ServerForm& f) { f.port = "x"; },
         "ungültiger Port: verwende eine Zahl zwischen 1 und 65535"},
        {"Japanese port", Language::Japanese, [](ServerForm& f) { f.port = ""; },
         "無効なポートです: 1〜65535 の数字を入力してください"},
        // What the file refuses, the form refuses too, in the interface language.
        {"NUL in the nickname", Language::Spanish, [](ServerForm& f) { f.nickname = std::string("nick\0", 5); },
         "nick no puede contener CR, LF ni NUL"},
        {"line break inside the real name", Language::English,
         [](ServerForm& f) { f.realname = "Ana\r\nQUIT :bye"; }, "real name cannot contain CR, LF or NUL"},
        {"carriage return inside a channel", Language::German, [](ServerForm& f) { f.auto_join = "#a, #b\rJOIN 0"; },
         "Kanal darf kein CR, LF oder NUL enthalten"},
    };
    for (const RejectCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = network_from_server_form(form_with(c.change), c.language);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), c.message);
    }
}

TEST(NetworkFromServerForm, PortText) {
    struct Case {
        std::string_view text;
        std::optional<std::uint16_t> port;
    };
    // One leading plus, surrounding spaces and leading zeros are accepted, so "0080" gives 80.
    // Zero, anything above 65535, a minus sign, a doubled plus, an inner space, an overflowing run
    // of digits and full-width digits are refused.
    const Case cases[] = {
        {"6697", 6697}, {"+6697", 6697}, {" 6697 ", 6697}, {"1", 1},
        {"65535", 65535}, {"0080", 80}, {"0", std::nullopt}, {"65536", std::nullopt},
        {"66a", std::nullopt}, {"", std::nullopt}, {"  ", std::nullopt}, {"+", std::nullopt},
        {"-1", std::nullopt}, {"++1", std::nullopt}, {"66 97", std::nullopt}, {"99999999999", std::nullopt},
        {"６６９７", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto result =
            network_from_server_form(form_with([&](ServerForm& f) { f.port = c.text; }), Language::English);
        if (c.port) {
            ASSERT_TRUE(result.has_value()) << result.error();
            // The parsed port lands in the first server.
            EXPECT_EQ(result->servers.at(0).port, *c.port);
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), "invalid port: use a number between 1 and 65535");
        }
    }
}

TEST(NetworkFromServerForm, NewNetworkFromTrimmedFields) {
    // Every field has spaces to trim, " +7000" gives 7000, a blank real name becomes VelorinIRC, a
    // bare "a" gains a '#', the empty entry is dropped and the & and + prefixes are kept.
    const ServerForm form{" My Net ", "  irc.example.net ", " +7000", " ana ", "\tana_u", "   ", "a, #b,,&c , +d",
                          TransportKind::SecureWebSocket};
    NetworkConfig expected("My Net", IdentityConfig("ana", "ana_u", "VelorinIRC"));
    expected.servers.emplace_back("irc.example.net", 7000, TransportKind::SecureWebSocket);
    expected.auto_join = {"#a", "#b", "&c", "+d"};
    // Server times and echo, as the built-in network has them.
    expected.preferred_capabilities = config::default_network_config("x").preferred_capabilities;

    const auto result = network_from_server_form(form, Language::Spanish);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(*result, expected);
    EXPECT_FALSE(result->preferred_capabilities.empty());

    const auto named =
        network_from_server_form(form_with([](ServerForm& f) { f.realname = " Ana Pérez "; }), Language::Spanish);
    ASSERT_TRUE(named.has_value()) << named.error();
    EXPECT_EQ(named->identity.realname, "Ana Pérez");
}

TEST(NetworkFromServerForm, EditedNetworkKeepsWhatTheFormDoesNotShow) {
    // The alternate nicknames, password, TLS settings and second server are things the form never
    // shows, so the edit must carry them over.
    NetworkConfig edited("Old", IdentityConfig("old", "old_u", "Old Name"));
    edited.identity.alternate_nicknames = {"old_", "old__"};
    edited.servers.emplace_back("old.example", 6697, TransportKind::TlsTcp);
    edited.servers.front().password = "secret";
    edited.servers.front().tls.accept_invalid_certificates = true;
    edited.servers.front().tls.pinned_fingerprint = "ab:cd";
    edited.servers.emplace_back("second.example", 6697, TransportKind::TlsTcp);
    edited.auto_join = {"#old"};
    edited.preferred_capabilities = {"server-time", "echo-message"};

    ServerForm form{"Renamed", "new.example", "443", "ana", "ana_u", "", "#new", TransportKind::TlsTcp};
    NetworkConfig expected = edited;
    expected.name = "Renamed";
    expected.identity.nickname = "ana";
    expected.identity.username = "ana_u";
    // A blank real name still becomes VelorinIRC when an existing network is edited.
    expected.identity.realname = "VelorinIRC";
    expected.servers.front().host = "new.example";
    expected.servers.front().port = 443;
    expected.auto_join = {"#new"};

    const auto result = network_from_server_form(form, Language::English, &edited);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(*result, expected);

    // The form of an unchanged network gives the network back as it was, even
    // texts the form would tidy: an empty real name, channels without their
    // prefix or several in one entry, a name with spaces around it.
    NetworkConfig untidy = edited;
    untidy.name = " Old ";
    untidy.identity.realname = "";
    untidy.auto_join = {"old", "#a,#b", "#k key"};
    for (const NetworkConfig* stored : {&edited, &untidy}) {
        // A form made from the stored network, with that network passed as the one being edited.
        const auto unchanged = network_from_server_form(server_form_from_network(*stored), Language::English, stored);
        ASSERT_TRUE(unchanged.has_value()) << unchanged.error();
        EXPECT_EQ(*unchanged, *stored);
    }

    // An edited network without servers gives the new server no password and default TLS.
    edited.servers.clear();
    form.transport = TransportKind::SecureWebSocket;
    const auto bare = network_from_server_form(form, Language::English, &edited);
    ASSERT_TRUE(bare.has_value()) << bare.error();
    EXPECT_EQ(bare->servers, std::vector<ServerConfig>{ServerConfig("new.example", 443, TransportKind::SecureWebSocket)});
}

// The form has no TLS fields: an edited server's settings that WSS cannot
// honour are refused in the interface language, and TLS over TCP keeps them.
TEST(NetworkFromServerForm, RefusesWssForTlsSettingsItCannotHonour) {
    // Each setting is spoiled alone, and WSS cannot honour any of them.
    const std::pair<const char*, void (*)(config::TlsConfig&)> settings[] = {
        {"verification off", [](config::TlsConfig& t) { t.verify_certificates = false; }},
        {"invalid certificates accepted", [](config::TlsConfig& t) { t.accept_invalid_certificates = true; }},
        {"client certificate", [](config::TlsConfig& t) { t.client_certificate = "cert.pem"; }},
    };
    for (const auto& [name, spoil] : settings) {
        SCOPED_TRACE(name);
        NetworkConfig edited("Net", IdentityConfig("ana", "ana", "Ana"));
        edited.servers.emplace_back("irc.example", 6697, TransportKind::TlsTcp);
        spoil(edited.servers.front().tls);
        ServerForm form = server_form_from_network(edited);
        // Over TLS TCP the same settings are accepted.
        ASSERT_TRUE(network_from_server_form(form, Language::English, &edited).has_value());

        form.transport = TransportKind::SecureWebSocket;
        const std::pair<Language, std::string_view> messages[] = {
            {Language::English, "WSS always verifies certificates: this server's TLS settings work only over TLS TCP"},
            {Language::Spanish,
             "WSS siempre verifica el certificado: los ajustes TLS de este servidor solo sirven con TLS TCP"},
            {Language::Japanese, "WSS は常に証明書を検証します: このサーバーの TLS 設定は TLS TCP でのみ使えます"},
        };
        for (const auto& [language, message] : messages) {
            const auto refused = network_from_server_form(form, language, &edited);
            ASSERT_FALSE(refused.has_value());
            EXPECT_EQ(refused.error(), message);
        }
    }
    // A stored WSS server with verification off is refused in every language, and each language
    // gives its own distinct text.
    std::set<std::string> texts;
    for (Language language : all_languages) {
        NetworkConfig edited("Net", IdentityConfig("ana", "ana", "Ana"));
        edited.servers.emplace_back("irc.example", 443, TransportKind::SecureWebSocket);
        edited.servers.front().tls.verify_certificates = false;
        texts.insert(network_from_server_form(server_form_from_network(edited), language, &edited).error());
    }
    EXPECT_EQ(texts.size(), language_count);
}

// Every refusal a network can meet has the editor's words in every language;
// the file's own failures keep the core's text with the system's detail.
TEST(ValidationMessage, EveryKindInEveryLanguage) {
    using namespace config;
    // Fourteen validation kinds: in every language each gets a non-empty text with no leftover {}
    // placeholder, and no two texts match.
    const ConfigError validation[] = {
        EmptyNetworkName{}, NoServers{}, EmptyServerHost{}, ZeroServerPort{}, EmptyNickname{}, EmptyUsername{},
        UnsupportedWssTls{}, UnsendableNickname{}, UnsendableAlternateNickname{}, UnsendableUsername{},
        UnsendableRealname{}, UnsendablePassword{}, UnsendableChannel{}, UnsendableCapability{},
    };
    for (Language language : all_languages) {
        SCOPED_TRACE(language_name(language));
        std::set<std::string> seen;
        for (const ConfigError& error : validation) {
            const std::string text = validation_message(language, error);
            EXPECT_FALSE(text.empty());
            EXPECT_EQ(text.find("{}"), std::string::npos) << text;
            seen.insert(text);
        }
        EXPECT_EQ(seen.size(), std::size(validation));
        // File failures are not translated: every language gets format_config_error's text, with
        // the system's detail in it.
        for (const ConfigError& file : {ConfigError{Io{"Permission denied"}}, ConfigError{TomlRead{"bad"}},
                                        ConfigError{TomlWrite{"bad"}}, ConfigError{ChangedFileUnloadable{"bad"}}}) {
            EXPECT_EQ(validation_message(language, file), format_config_error(file));
        }
    }
    const std::pair<ConfigError, std::string_view> english[] = {
        {NoServers{}, "the network needs at least one server"},
        {ZeroServerPort{}, "invalid port: use a number between 1 and 65535"},
        {EmptyNickname{}, "nick is required"},
        {UnsendableAlternateNickname{}, "alternate nick cannot contain CR, LF or NUL"},
        {UnsendablePassword{}, "server password cannot contain CR, LF or NUL"},
        {UnsendableCapability{}, "capability cannot contain CR, LF or NUL"},
    };
    for (const auto& [error, text] : english) EXPECT_EQ(validation_message(Language::English, error), text);
    EXPECT_EQ(validation_message(Language::Spanish, UnsendableUsername{}), "usuario no puede contener CR, LF ni NUL");
    EXPECT_EQ(validation_message(Language::Chinese, UnsendableChannel{}), "频道不能包含 CR、LF 或 NUL");
}

TEST(NetworkFromServerForm, FormNetworkFormTidiesTheTexts) {
    // "+0070" comes back as 70, the empty real name as VelorinIRC and "a,\nb" as "#a, #b".
    const ServerForm typed{" Net ", " h.example ", "+0070", "nick", "user", "", "a,\nb", TransportKind::TlsTcp};
    const auto network = network_from_server_form(typed, Language::Spanish);
    ASSERT_TRUE(network.has_value()) << network.error();
    EXPECT_EQ(server_form_from_network(*network),
              (ServerForm{"Net", "h.example", "70", "nick", "user", "VelorinIRC", "#a, #b", TransportKind::TlsTcp}));
}

TEST(ChannelNames, ParseChannelList) {
    struct Case {
        std::string_view text;
        std::vector<std::string> channels;
    };
    // Duplicates are kept, line breaks separate like commas, the ! prefix is kept and a space
    // stays inside one channel name.
    const Case cases[] = {
        {"a, #b,,&c , +d", {"#a", "#b", "&c", "+d"}},
        {"#x, #x", {"#x", "#x"}},
        {"", {}},
        {" , \n ,", {}},
        {"one\ntwo\r\n!three", {"#one", "#two", "!three"}},
        {"#a b", {"#a b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_channel_list(c.text), c.channels);
    }
}

}  // namespace
}  // namespace velorin::gui
