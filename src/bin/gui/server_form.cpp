/*
 * Converts between the server form's text fields and a NetworkConfig, and turns configuration
 * errors into messages in the interface language. server_form_from_network fills the form from a
 * stored network; network_from_server_form checks the typed fields in a fixed order, then builds a
 * new network or copies the edited one, changing only fields whose text differs from what
 * server_form_from_network would have shown, and ends with config::validate. Messages come from a
 * per-language table whose templates take a field label in place of "{}". Auto-join text is split
 * on commas and line feeds, normalised, and emptied pieces dropped.
 */
#include "bin/gui/server_form.hpp"

#include "client/names.hpp"
#include "config/validate.hpp"
#include "util/overloaded.hpp"
#include "util/text.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

namespace velorin::gui {
namespace {

using config::IdentityConfig;
using config::NetworkConfig;
using config::ServerConfig;
using config::TransportKind;

// Written into new forms and shown for a network that has no servers.
constexpr std::uint16_t default_port = 6697;
// Also stands in for a real name left blank in the form.
constexpr const char* default_realname = "VelorinIRC";

// The form's four fields first; the rest name what only the file holds.
enum class Field { Name, Host, Nickname, Username, Realname, AlternateNickname, Password, Channel, Capability };

// The editor's messages have their own tables; "{}" stands for a field label.
struct FormMessages {
    // Nine labels, one per Field enumerator, in the enumeration's order.
    std::string_view labels[9];  // indexed by Field
    std::string_view required;
    std::string_view no_spaces;
    // Shown both for port text parse_port rejects and for a ZeroServerPort error.
    std::string_view invalid_port;
    // The form keeps the edited server's TLS settings, which WSS may not honour.
    std::string_view wss_tls;
    // A text that would end its line to the server early.
    std::string_view unsendable;
    // Shown for a NoServers error from validation.
    std::string_view no_servers;
};

// Indexed by Language.
constexpr FormMessages form_messages[language_count] = {
    // es-ES
    {{"nombre de red", "servidor", "nick", "usuario",
      "nombre real", "nick alternativo", "contraseña del servidor", "canal", "capacidad"},
     "{} requerido",
     "{} no puede contener espacios",
     "puerto inválido: usa un número entre 1 y 65535",
     "WSS siempre verifica el certificado: los ajustes TLS de este servidor solo sirven con TLS TCP",
     "{} no puede contener CR, LF ni NUL",
     "la red necesita al menos un servidor"},
    // en-US
    {{"network name", "server", "nick", "user",
      "real name", "alternate nick", "server password", "channel", "capability"},
     "{} is required",
     "{} cannot contain spaces",
     "invalid port: use a number between 1 and 65535",
     "WSS always verifies certificates: this server's TLS settings work only over TLS TCP",
     "{} cannot contain CR, LF or NUL",
     "the network needs at least one server"},
    // ru-RU
    {{"имя сети", "сервер", "ник", "пользователь",
      "настоящее имя", "запасной ник", "пароль сервера", "канал", "возможность"},
     "{} обязательно",
     "{} не может содержать пробелы",
     "недопустимый порт: используйте число от 1 до 65535",
     "WSS всегда проверяет сертификат: настройки TLS этого сервера работают только с TLS TCP",
     "{} не может содержать CR, LF или NUL",
     "в сети должен быть хотя бы один сервер"},
    // de-DE
    {{"Netzwerkname", "Server", "Nick", "Benutzer",
      "echter Name", "Ersatz-Nick", "Serverpasswort", "Kanal", "Fähigkeit"},
     "{} ist erforderlich",
     "{} darf keine Leerzeichen enthalten",
     "ungültiger Port: verwende eine Zahl zwischen 1 und 65535",
     "WSS prüft Zertifikate immer: die TLS-Einstellungen dieses Servers gehen nur mit TLS TCP",
     "{} darf kein CR, LF oder NUL enthalten",
     "das Netzwerk braucht mindestens einen Server"},
    // ca-ES
    {{"nom de la xarxa", "servidor", "àlies", "usuari",
      "nom real", "àlies alternatiu", "contrasenya del servidor", "canal", "capacitat"},
     "{} obligatori",
     "{} no pot contenir espais",
     "port no vàlid: usa un número entre 1 i 65535",
     "WSS sempre verifica el certificat: la configuració TLS d’aquest servidor només funciona amb TLS TCP",
     "{} no pot contenir CR, LF ni NUL",
     "la xarxa necessita almenys un servidor"},
    // eu-ES
    {{"sarearen izena", "zerbitzaria", "goitizena", "erabiltzailea",
      "benetako izena", "ordezko goitizena", "zerbitzariaren pasahitza", "kanala", "gaitasuna"},
     "{} beharrezkoa da",
     "{} ezin du zuriunerik izan",
     "portu baliogabea: erabili 1 eta 65535 arteko zenbaki bat",
     "WSS-k beti egiaztatzen du ziurtagiria: zerbitzari honen TLS ezarpenek TLS TCP-rekin bakarrik balio dute",
     "{} ezin du CR, LF edo NUL izan",
     "sareak gutxienez zerbitzari bat behar du"},
    // it-IT
    {{"nome rete", "server", "nick", "utente",
      "nome reale", "nick alternativo", "password del server", "canale", "capacità"},
     "{} obbligatorio",
     "{} non può contenere spazi",
     "porta non valida: usa un numero tra 1 e 65535",
     "WSS verifica sempre il certificato: le impostazioni TLS di questo server funzionano solo con TLS TCP",
     "{} non può contenere CR, LF o NUL",
     "la rete deve avere almeno un server"},
    // zh-CN
    {{"网络名称", "服务器", "昵称", "用户",
      "真实姓名", "备用昵称", "服务器密码", "频道", "功能"},
     "必须填写{}",
     "{}不能包含空格",
     "端口无效：请输入 1 到 65535 之间的数字",
     "WSS 始终验证证书：此服务器的 TLS 设置只能用于 TLS TCP",
     "{}不能包含 CR、LF 或 NUL",
     "网络至少需要一个服务器"},
    // ja-JP
    {{"ネットワーク名", "サーバー", "ニック", "ユーザー",
      "本名", "代替ニック", "サーバーパスワード", "チャンネル", "機能"},
     "{}は必須です",
     "{}に空白は使えません",
     "無効なポートです: 1〜65535 の数字を入力してください",
     "WSS は常に証明書を検証します: このサーバーの TLS 設定は TLS TCP でのみ使えます",
     "{}に CR、LF、NUL は使えません",
     "ネットワークには少なくとも 1 つのサーバーが必要です"},
    // fr-FR
    {{"nom du réseau", "serveur", "pseudo", "utilisateur",
      "nom réel", "pseudo de secours", "mot de passe du serveur", "salon", "capacité"},
     "{} obligatoire",
     "{} ne peut pas contenir d’espaces",
     "port invalide : utilise un nombre entre 1 et 65535",
     "WSS vérifie toujours le certificat : les réglages TLS de ce serveur ne marchent qu’avec TLS TCP",
     "{} ne peut pas contenir CR, LF ou NUL",
     "le réseau doit avoir au moins un serveur"},
    // pt-PT
    {{"nome da rede", "servidor", "nick", "utilizador",
      "nome real", "nick alternativo", "palavra-passe do servidor", "canal", "capacidade"},
     "{} obrigatório",
     "{} não pode conter espaços",
     "porta inválida: usa um número entre 1 e 65535",
     "WSS verifica sempre o certificado: as definições TLS deste servidor só funcionam com TLS TCP",
     "{} não pode conter CR, LF nem NUL",
     "a rede precisa de pelo menos um servidor"},
};

// Language's value indexes the table directly, so the table's rows must follow the enumeration's
// order and cover language_count entries.
const FormMessages& messages_for(Language language) { return form_messages[static_cast<std::size_t>(language)]; }

// Splits the template at "{}" and puts the label between the two halves; e.g. "{} is required"
// with "nick" gives "nick is required". Some languages place the slot at the end instead.
std::string fill(std::string_view templ, std::string_view label) {
    const std::size_t at = templ.find("{}");
    std::string text(templ.substr(0, at));
    text.append(label).append(templ.substr(at + 2));
    return text;
}

// These three helpers differ only in the template; the field chooses the label.
std::string required_message(Language language, Field field) {
    const FormMessages& m = messages_for(language);
    return fill(m.required, m.labels[static_cast<std::size_t>(field)]);
}

std::string no_spaces_message(Language language, Field field) {
    const FormMessages& m = messages_for(language);
    return fill(m.no_spaces, m.labels[static_cast<std::size_t>(field)]);
}

std::string unsendable_message(Language language, Field field) {
    const FormMessages& m = messages_for(language);
    return fill(m.unsendable, m.labels[static_cast<std::size_t>(field)]);
}

// Decimal digits with an optional leading "+", from 1 to 65535.
std::optional<std::uint16_t> parse_port(std::string_view text) {
    // A single leading plus is dropped; "+" alone then leaves nothing and is rejected.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        // Any other character, including a second sign or an inner space, rejects the whole text.
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Checking after each digit keeps the value at most 65535 before the next multiply, so it
        // never passes 655359 in 32 bits. Example: "65536" reaches 65536 on its fifth digit and is
        // rejected.
        if (value > 65535) return std::nullopt;
    }
    // "0" and "000" pass the digit loop but are not a usable port.
    if (value == 0) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// One piece of the channel text up to the next comma or line feed; `rest`
// becomes none after the last piece.
std::string_view next_channel_piece(std::optional<std::string_view>& rest) {
    // Precondition: rest holds a value; the caller loops only while it does.
    const std::string_view text = *rest;
    const std::size_t end = text.find_first_of(",\n");
    if (end == std::string_view::npos) {
        // The last piece clears rest, ending the caller's loop. Example: "a,b" yields "a" then
        // "b"; "a," yields "a" then an empty piece.
        rest.reset();
        return text;
    }
    rest = text.substr(end + 1);
    return text.substr(0, end);
}

std::vector<std::string> collect_channel_pieces(std::string_view text) {
    std::vector<std::string> channels;
    std::optional<std::string_view> rest = text;
    while (rest) {
        // Each piece is normalised first and dropped when that leaves it empty, so ",," or blank
        // lines add no channel.
        std::string channel = client::normalize_channel(next_channel_piece(rest));
        if (!channel.empty()) channels.push_back(std::move(channel));
    }
    return channels;
}

}  // namespace

std::string validation_message(Language language, const config::ConfigError& error) {
    const FormMessages& m = messages_for(language);
    // Field errors use the matching label; file errors are passed through format_config_error
    // untranslated.
    return std::visit(
        Overloaded{
            [&](const config::EmptyNetworkName&) { return required_message(language, Field::Name); },
            [&](const config::NoServers&) { return std::string(m.no_servers); },
            [&](const config::EmptyServerHost&) { return required_message(language, Field::Host); },
            [&](const config::ZeroServerPort&) { return std::string(m.invalid_port); },
            [&](const config::EmptyNickname&) { return required_message(language, Field::Nickname); },
            [&](const config::EmptyUsername&) { return required_message(language, Field::Username); },
            [&](const config::UnsupportedWssTls&) { return std::string(m.wss_tls); },
            [&](const config::UnsendableNickname&) { return unsendable_message(language, Field::Nickname); },
            [&](const config::UnsendableAlternateNickname&) {
                return unsendable_message(language, Field::AlternateNickname);
            },
            [&](const config::UnsendableUsername&) { return unsendable_message(language, Field::Username); },
            [&](const config::UnsendableRealname&) { return unsendable_message(language, Field::Realname); },
            [&](const config::UnsendablePassword&) { return unsendable_message(language, Field::Password); },
            [&](const config::UnsendableChannel&) { return unsendable_message(language, Field::Channel); },
            [&](const config::UnsendableCapability&) { return unsendable_message(language, Field::Capability); },
            // The file's own failures carry the system's words: shown as the core gives them.
            [&](const config::Io&) { return config::format_config_error(error); },
            [&](const config::TomlRead&) { return config::format_config_error(error); },
            [&](const config::TomlWrite&) { return config::format_config_error(error); },
            [&](const config::ChangedFileUnloadable&) { return config::format_config_error(error); },
        },
        error);
}

ServerForm default_server_form() {
    ServerForm form;
    form.name = "Nimbrel";
    form.host = config::default_server_host;
    form.port = std::to_string(default_port);
    form.nickname = "VelorinUser";
    form.username = "VelorinUser";
    form.realname = default_realname;
    form.auto_join = "#Nimbrel";
    // TLS TCP goes with the default port.
    form.transport = TransportKind::TlsTcp;
    return form;
}

ServerForm server_form_from_network(const NetworkConfig& network) {
    ServerForm form;
    form.name = network.name;
    form.nickname = network.identity.nickname;
    form.username = network.identity.username;
    form.realname = network.identity.realname;
    // A network with no servers leaves the host empty and shows the default port and TLS TCP.
    if (network.servers.empty()) {
        form.port = std::to_string(default_port);
        form.transport = TransportKind::TlsTcp;
    } else {
        const ServerConfig& server = network.servers.front();
        form.host = server.host;
        // The port becomes decimal text, so edits are later detected by comparing text, not
        // numbers.
        form.port = std::to_string(server.port);
        form.transport = server.transport;
    }
    // Channels are joined with ", ", which parse_channel_list splits back at the commas.
    for (std::size_t i = 0; i < network.auto_join.size(); ++i) {
        if (i > 0) form.auto_join += ", ";
        form.auto_join += network.auto_join[i];
    }
    return form;
}

Result<NetworkConfig, std::string> network_from_server_form(const ServerForm& form, Language language,
                                                            const NetworkConfig* edited) {
    // Checks use trimmed views; the untrimmed form fields stay for comparison with the loaded form
    // below.
    const std::string_view name = trim(form.name);
    const std::string_view host = trim(form.host);
    const std::string_view nickname = trim(form.nickname);
    const std::string_view username = trim(form.username);

    // The order decides which message appears when several fields fail: name, then host, nickname,
    // username.
    const std::pair<Field, std::string_view> required[] = {
        {Field::Name, name}, {Field::Host, host}, {Field::Nickname, nickname}, {Field::Username, username}};
    for (const auto& [field, value] : required) {
        if (value.empty()) return fail(required_message(language, field));
    }
    // The network name may contain spaces; host, nickname and username may contain no Unicode
    // whitespace.
    const std::pair<Field, std::string_view> spaceless[] = {
        {Field::Host, host}, {Field::Nickname, nickname}, {Field::Username, username}};
    for (const auto& [field, value] : spaceless) {
        if (contains_unicode_whitespace(value)) return fail(no_spaces_message(language, field));
    }
    // The port is checked only after the text fields pass.
    const std::optional<std::uint16_t> port = parse_port(trim(form.port));
    if (!port) return fail(std::string(messages_for(language).invalid_port));

    std::string realname(trim(form.realname));
    if (realname.empty()) realname = default_realname;
    // Built before branching; for an edited network its strings are moved in only where the field
    // changed.
    IdentityConfig identity(std::string(nickname), std::string(username), std::move(realname));

    // Only what the form shows changes: an edited network keeps its alternate
    // nicknames, capabilities and further servers, and its first server its
    // password and TLS settings. A field left as it was loaded keeps the
    // stored text exactly, untrimmed and not normalised.
    NetworkConfig network;
    if (edited == nullptr) {
        // A new network takes the capabilities default_network_config gives for this nickname, one
        // server from the form, and the parsed auto-join list.
        network = NetworkConfig(std::string(name), std::move(identity));
        network.preferred_capabilities = config::default_network_config(network.identity.nickname).preferred_capabilities;
        network.servers = {ServerConfig(std::string(host), *port, form.transport)};
        network.auto_join = parse_channel_list(form.auto_join);
    } else {
        // The form as it was loaded for this network: identical typed text means the field was
        // left alone. Example: a stored nickname " bob " loads as " bob " and is kept untrimmed
        // unless retyped.
        const ServerForm loaded = server_form_from_network(*edited);
        network = *edited;
        // Replaces the stored value with the trimmed one only when the typed text differs from the
        // loaded text.
        auto take = [](std::string& stored, const std::string& typed, const std::string& was, std::string made) {
            if (typed != was) stored = std::move(made);
        };
        take(network.name, form.name, loaded.name, std::string(name));
        IdentityConfig& kept = network.identity;
        take(kept.nickname, form.nickname, loaded.nickname, std::move(identity.nickname));
        take(kept.username, form.username, loaded.username, std::move(identity.username));
        take(kept.realname, form.realname, loaded.realname, std::move(identity.realname));
        if (network.servers.empty()) {
            // An edited network without servers gets one built from the form.
            network.servers = {ServerConfig(std::string(host), *port, form.transport)};
        } else {
            ServerConfig& server = network.servers.front();
            take(server.host, form.host, loaded.host, std::string(host));
            // Compared as text: "+6697" against a loaded "6697" counts as changed and stores the
            // parsed 6697.
            if (form.port != loaded.port) server.port = *port;
            // The transport always follows the form while the server's TLS settings stay, which is
            // why WSS is checked next.
            server.transport = form.transport;
        }
        // Parsed again only when changed, so an untouched list keeps its exact entries.
        if (form.auto_join != loaded.auto_join) network.auto_join = parse_channel_list(form.auto_join);
    }
    // Both branches leave at least one server, so front() is defined here. The WSS check uses the
    // form's own message before the general validation.
    if (network.servers.front().transport == TransportKind::SecureWebSocket &&
        !config::wss_supports(network.servers.front().tls)) {
        return fail(std::string(messages_for(language).wss_tls));
    }

    // Runs over the whole network, fields the form never shows included, so a kept alternate
    // nickname or capability that fails still blocks the save with a translated message.
    if (auto valid = config::validate(network); !valid) {
        return fail(validation_message(language, valid.error()));
    }
    return network;
}

// Also used for new networks and changed auto-join text.
std::vector<std::string> parse_channel_list(std::string_view text) { return collect_channel_pieces(text); }

}  // namespace velorin::gui
