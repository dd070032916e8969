/*
 * Turns each ClientEvent into one Spanish line for the log. format_client_event visits the variant
 * and picks a template for each event kind; fill puts values into the "{}" holes, wrapping every
 * server-supplied text with append_isolated, while numbers the client formats itself, marked
 * through ours, go in plain. with_reason appends an optional reason the same way, and is_pass_line
 * keeps a PASS command's arguments out of the sent-line log.
 */
#include "client/events/events.hpp"

#include "client/state/characters.hpp"
#include "util/bidi.hpp"
#include "util/overloaded.hpp"
#include "util/text.hpp"

#include <initializer_list>

namespace velorin::client {
namespace {

using std::to_string;

// A value of a template: a text from the server, or one of our own numbers.
struct Value {
    // Holds only a view, so each value must outlive the fill call; the strings made by to_string
    // in an argument list do, as temporaries of the same full expression.
    Value(std::string_view text) : text(text) {}
    Value(const std::string& text) : text(text) {}
    Value(const char* text) : text(text) {}
    std::string_view text;
    // Every implicit conversion leaves this false and so counts as server text; only ours() marks
    // a value as the client's own.
    bool ours = false;
};

Value ours(const std::string& number) {
    Value value(number);
    value.ours = true;
    return value;
}

// Fills each "{}" of the template, in order, with the next value; a text from
// the server is isolated, so a nick or a reason cannot reorder our words.
std::string fill(std::string_view pattern, std::initializer_list<Value> values) {
    std::string out;
    auto value = values.begin();
    for (std::size_t pos = 0; pos < pattern.size(); ++pos) {
        // compare reads only what is left, so a lone '{' at the end is copied as text; once the
        // values run out, later "{}" are copied literally, e.g. "a {} b {}" with one value x gives
        // "a x b {}".
        if (pattern.compare(pos, 2, "{}") == 0 && value != values.end()) {
            if (value->ours) {
                out += value->text;
            } else {
                append_isolated(out, value->text);
            }
            ++value;
            // Together with the loop's own increment, this skips the '}'.
            ++pos;
        } else {
            out += pattern[pos];
        }
    }
    return out;
}

// Items are joined with single spaces; an empty list gives an empty string.
std::string join(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ' ';
        out += items[i];
    }
    return out;
}

// An absent optional gives an empty view, so the template still fills its hole.
std::string_view or_nothing(const std::optional<std::string>& value) {
    if (value) return *value;
    return {};
}

// A part or a quit without a reason ends at its last word, with no colon.
std::string with_reason(std::string head, const std::optional<std::string>& reason) {
    // A reason made only of blanks counts as none, so a part with reason "  " logs "* nick ha
    // salido de #c" with no colon.
    if (!reason || is_blank(*reason)) return head;
    head += ": ";
    append_isolated(head, *reason);
    return head;
}

// An absent idle time gives an empty text, which goes in plain because the caller marks it ours.
std::string number_or_nothing(const std::optional<std::uint64_t>& value) {
    return value ? to_string(*value) : std::string();
}

}  // namespace

// The command is the text up to the first space or line break, compared without regard to case, so
// "pass secret" matches; a line that begins with a space or a prefix yields another command and
// does not match.
bool is_pass_line(std::string_view line) {
    const std::string_view command = line.substr(0, line.find_first_of(" \r\n"));
    return to_ascii_upper(command) == "PASS";
}

// The prefix symbols are kept in the prefixes field through the shared character helpers.
void ChannelUser::add_prefix(std::string_view symbol) { add_character(prefixes, symbol); }

void ChannelUser::remove_prefix(std::string_view symbol) { remove_character(prefixes, symbol); }

bool ChannelUser::has_prefix(std::string_view symbol) const { return contains_character(prefixes, symbol); }

std::string format_client_event(const ClientEvent& event) {
    using namespace event;
    // Each alternative of the event variant needs its own lambda here; a new event kind without a
    // case makes this visit fail to compile.
    return std::visit(
        Overloaded{
            [](const Registered& e) { return fill("*** registrado como {}: {}", {e.nick, e.message}); },
            [](const ISupport& e) { return fill("* ISUPPORT: {} tokens", {ours(to_string(e.tokens.size()))}); },
            [](const NicknameInUse& e) { return fill("* nick ocupado: {}", {e.nick}); },
            [](const ServerError& e) {
                // Numbers the client formats go through ours() and skip isolation; an absent
                // target leaves its hole empty.
                return fill("* error {} {}: {}", {ours(to_string(e.code)), or_nothing(e.target), e.message});
            },
            [](const JoinFailed& e) {
                return fill("* no se pudo entrar en {} ({}): {}", {e.channel, ours(to_string(e.code)), e.message});
            },
            [](const UnknownCommand& e) { return fill("* comando desconocido {}: {}", {e.command, e.message}); },
            [](const UserAway& e) { return fill("* {} está ausente: {}", {e.nick, e.message}); },
            [](const Invited& e) { return fill("* {} te invita a {}", {e.by, e.channel}); },
            [](const ServerNotice& e) { return fill("[servidor] -{}- {}", {e.source, e.text}); },
            [](const ConnectionFailed& e) { return fill("* conexión fallida: {}", {e.message}); },
            [](const Disconnected& e) { return fill("* desconectado: {}", {or_nothing(e.reason)}); },
            [](const Reconnecting& e) {
                return fill("* reconectando intento {} en {}s",
                            {ours(to_string(e.attempt)), ours(to_string(e.delay_secs))});
            },
            [](const ChannelMessage& e) { return fill("[{}] <{}> {}", {e.channel, e.nick, e.text}); },
            [](const PrivateMessage& e) { return fill("[privado] <{}> {}", {e.nick, e.text}); },
            [](const ChannelNotice& e) { return fill("[{}] -{}- {}", {e.channel, e.nick, e.text}); },
            [](const PrivateNotice& e) { return fill("[privado] -{}- {}", {e.nick, e.text}); },
            [](const ChannelAction& e) { return fill("[{}] * {} {}", {e.channel, e.nick, e.text}); },
            [](const PrivateAction& e) { return fill("[privado] * {} {}", {e.nick, e.text}); },
            [](const CtcpRequest& e) { return fill("* CTCP {} de {}: {}", {e.command, e.nick, or_nothing(e.args)}); },
            [](const CtcpReply& e) {
                return fill("* respuesta CTCP {} de {}: {}", {e.command, e.nick, or_nothing(e.args)});
            },
            [](const UserJoined& e) { return fill("* {} ha entrado en {}", {e.nick, e.channel}); },
            [](const UserParted& e) {
                return with_reason(fill("* {} ha salido de {}", {e.nick, e.channel}), e.reason);
            },
            [](const UserKicked& e) {
                return with_reason(fill("* {} ha expulsado a {} de {}", {e.by, e.nick, e.channel}), e.reason);
            },
            [](const UserQuit& e) { return with_reason(fill("* {} se ha desconectado", {e.nick}), e.reason); },
            [](const NickChanged& e) { return fill("* {} ahora es {}", {e.old_nick, e.new_nick}); },
            [](const ChannelModeChanged& e) {
                return fill("* MODE {} por {}: {} {}", {e.channel, e.by, e.modes, join(e.args)});
            },
            [](const ChannelModes& e) { return fill("* modos de {}: {} {}", {e.channel, e.modes, join(e.args)}); },
            [](const ChannelCreated& e) { return fill("* {} creado en {}", {e.channel, e.created}); },
            [](const UserModeChanged& e) { return fill("* UMODE {} por {}: {}", {e.target, e.by, e.modes}); },
            [](const Topic& e) { return fill("* topic de {}: {}", {e.channel, e.topic}); },
            [](const ChannelListStart&) { return std::string("* inicio de lista de canales"); },
            [](const ChannelListEntry& e) {
                return fill("* canal {} ({} usuarios): {}", {e.channel, ours(to_string(e.users)), e.topic});
            },
            [](const ChannelListEnd&) { return std::string("* fin de lista de canales"); },
            [](const NamesReply& e) {
                // Only the number of members is logged, not their names.
                return fill("* {}: {} usuarios recibidos", {e.channel, ours(to_string(e.members.size()))});
            },
            [](const NamesEnd& e) { return fill("* fin de lista de usuarios en {}", {e.channel}); },
            [](const WhoReply& e) {
                return fill("* WHO {} {}!{}@{}", {e.entry.channel, e.entry.nick, e.entry.username, e.entry.host});
            },
            [](const WhoEnd& e) { return fill("* fin de WHO {}", {e.mask}); },
            [](const WhoisUser& e) {
                return fill("* WHOIS {}: {}@{} ({})", {e.nick, e.username, e.host, e.realname});
            },
            [](const WhoisServer& e) { return fill("* WHOIS {}: servidor {} ({})", {e.nick, e.server, e.info}); },
            [](const WhoisOperator& e) { return fill("* WHOIS {}: {}", {e.nick, e.text}); },
            [](const WhoisIdle& e) {
                return fill("* WHOIS {}: idle {}", {e.nick, ours(number_or_nothing(e.idle_seconds))});
            },
            [](const WhoisChannels& e) { return fill("* WHOIS {}: canales {}", {e.nick, join(e.channels)}); },
            [](const WhoisAccount& e) { return fill("* WHOIS {}: cuenta {}", {e.nick, e.account}); },
            [](const WhoisSecure& e) { return fill("* WHOIS {}: {}", {e.nick, e.text}); },
            [](const WhoisEnd& e) { return fill("* fin de WHOIS {}", {e.nick}); },
            [](const CapNegotiationEnded& e) { return fill("* negociación CAP terminada: {}", {e.reason}); },
            [](const Ping& e) { return fill("* ping: {}", {e.token}); },
            [](const Raw& e) { return fill("* raw: {}", {e.text}); },
            // The server password must never reach the log, whoever built the event.
            [](const LineSent& e) { return fill("> {}", {is_pass_line(e.line) ? "PASS" : e.line}); },
            [](const LineReceived& e) { return fill("< {}", {e.line}); },
        },
        event);
}

}  // namespace velorin::client
