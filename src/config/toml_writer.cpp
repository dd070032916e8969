/*
 * Writes an AppConfig as TOML text in the layout the reader accepts: the root key first, then each
 * network as a [[networks]] entry with its plain keys, its servers with their tls tables, and last
 * its identity table. All appends build one string. A WriteFailure thrown for text or a path that
 * is not valid UTF-8 unwinds to serialize_app_config, which turns it into a TomlWriteError and
 * returns no partial text.
 */
#include "config/toml_format.hpp"
#include "util/text.hpp"

#include <cstdio>

namespace velorin::config {
namespace {

struct WriteFailure {
    std::string message;
};

// Basic strings with TOML escapes; non-ASCII text stays as it is.
void append_string(std::string& out, std::string_view text) {
    if (!is_valid_utf8(text)) throw WriteFailure{"text contains invalid UTF-8 characters"};
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    // A backslash, u, four digits and the terminator take seven of the eight
                    // bytes.
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(byte));
                    out += escape;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void append_path(std::string& out, const std::filesystem::path& path) {
    const std::string& bytes = path.native();
    // The path's bytes are checked before they are quoted.
    if (!is_valid_utf8(bytes)) throw WriteFailure{"path contains invalid UTF-8 characters"};
    append_string(out, bytes);
}

void append_key(std::string& out, std::string_view key) {
    // Keys go out bare; each key passed in this file is an identifier that bare TOML keys allow.
    out += key;
    out += " = ";
}

void append_string_key(std::string& out, std::string_view key, std::string_view value) {
    append_key(out, key);
    append_string(out, value);
    out += '\n';
}

void append_bool_key(std::string& out, std::string_view key, bool value) {
    append_key(out, key);
    out += value ? "true" : "false";
    out += '\n';
}

// No or one element stay on the key's line; more are spread one per line.
void append_list_key(std::string& out, std::string_view key, const std::vector<std::string>& values) {
    append_key(out, key);
    if (values.size() < 2) {
        out += '[';
        if (!values.empty()) append_string(out, values.front());
        out += "]\n";
        return;
    }
    // Each element ends with a comma, which TOML allows after the last element too.
    out += "[\n";
    for (const std::string& value : values) {
        out += "    ";
        append_string(out, value);
        out += ",\n";
    }
    out += "]\n";
}

void append_header(std::string& out, std::string_view header) {
    // A blank line before each header separates the tables.
    out += '\n';
    out += header;
    out += '\n';
}

void append_server(std::string& out, const ServerConfig& server) {
    // Keys after a header belong to that table, so the server's own keys must all come before its
    // tls header.
    append_header(out, "[[networks.servers]]");
    append_string_key(out, "host", server.host);
    append_key(out, "port");
    out += std::to_string(server.port);
    out += '\n';
    append_string_key(out, "transport", server.transport == TransportKind::TlsTcp ? "TlsTcp" : "SecureWebSocket");
    // password is left out when unset, which the reader accepts because that field is optional.
    if (server.password) append_string_key(out, "password", *server.password);

    const TlsConfig& tls = server.tls;
    append_header(out, "[networks.servers.tls]");
    append_bool_key(out, "verify_certificates", tls.verify_certificates);
    append_bool_key(out, "accept_invalid_certificates", tls.accept_invalid_certificates);
    if (tls.pinned_fingerprint) append_string_key(out, "pinned_fingerprint", *tls.pinned_fingerprint);
    if (tls.client_certificate) {
        append_key(out, "client_certificate");
        append_path(out, *tls.client_certificate);
        out += '\n';
    }
    if (tls.client_key) {
        append_key(out, "client_key");
        append_path(out, *tls.client_key);
        out += '\n';
    }
}

void append_network(std::string& out, const NetworkConfig& network) {
    append_header(out, "[[networks]]");
    append_string_key(out, "name", network.name);
    // An empty list of servers is a plain key at its declaration position.
    if (network.servers.empty()) out += "servers = []\n";
    // The list keys must come before the first header below, or they would land in the last
    // server's tls table.
    append_list_key(out, "auto_join", network.auto_join);
    append_list_key(out, "preferred_capabilities", network.preferred_capabilities);
    // Each [[networks.servers]] entry attaches to the network just opened.
    for (const ServerConfig& server : network.servers) append_server(out, server);

    const IdentityConfig& identity = network.identity;
    // Written after the servers, this header still names the last [[networks]] entry, so the
    // identity belongs to this network.
    append_header(out, "[networks.identity]");
    append_string_key(out, "nickname", identity.nickname);
    append_list_key(out, "alternate_nicknames", identity.alternate_nicknames);
    append_string_key(out, "username", identity.username);
    append_string_key(out, "realname", identity.realname);
}

}  // namespace

Result<std::string, TomlWriteError> serialize_app_config(const AppConfig& config) {
    std::string out;
    try {
        append_string_key(out, "active_network", config.active_network);
        // The reader requires networks, so an empty list is still written as a key.
        if (config.networks.empty()) out += "networks = []\n";
        for (const NetworkConfig& network : config.networks) append_network(out, network);
    } catch (const WriteFailure& failure) {
        // No partial text is returned.
        return fail(TomlWriteError{failure.message});
    }
    return out;
}

}  // namespace velorin::config
