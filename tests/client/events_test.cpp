/*
 * Checks format_client_event, which turns each kind of client event into one line of log text from
 * its own Spanish template, and how ChannelUser keeps mode prefixes. The table cases compare the
 * text with its isolation marks removed; a separate test checks those marks around values that
 * come from the server. Each case carries a name that the loop puts in the trace, so a failure
 * points at its row.
 */
#include "client/events/events.hpp"
#include "support/isolated.hpp"

#include <gtest/gtest.h>

namespace velorin::client {
namespace {

struct FormatCase {
    std::string_view name;
    ClientEvent event;
    std::string_view text;
};

// Absent parts are handled per kind: a missing target, argument list or idle value leaves an empty
// slot after its label, as in "error 401 : " or "+m ", while a missing, empty or blank reason
// drops the whole ": reason" tail for part, quit and kick; a Disconnected without reason keeps its
// colon. Private lines hide their target, ISUPPORT and NAMES show counts, and a sent line whose
// command is PASS, in any case, shows only PASS, while PASS inside another line's text stays.
const FormatCase format_cases[] = {
    {"registered", event::Registered{"bob", "Welcome"}, "*** registrado como bob: Welcome"},
    {"isupport counts tokens", event::ISupport{std::vector<std::string>(13, "X=1")}, "* ISUPPORT: 13 tokens"},
    {"nick in use", event::NicknameInUse{"bob"}, "* nick ocupado: bob"},
    {"server error with target", event::ServerError{401, "ERR_NOSUCHNICK", "bob", "No such nick"},
     "* error 401 bob: No such nick"},
    {"server error without target", event::ServerError{401, "ERR_NOSUCHNICK", std::nullopt, "No such nick"},
     "* error 401 : No such nick"},
    {"join failed", event::JoinFailed{"#chan", 473, "Cannot join"}, "* no se pudo entrar en #chan (473): Cannot join"},
    {"unknown command", event::UnknownCommand{"FOO", "Unknown"}, "* comando desconocido FOO: Unknown"},
    {"connection failed", event::ConnectionFailed{"refused"}, "* conexión fallida: refused"},
    {"disconnected without reason", event::Disconnected{}, "* desconectado: "},
    {"disconnected with reason", event::Disconnected{"eof"}, "* desconectado: eof"},
    {"reconnecting", event::Reconnecting{3, 15}, "* reconectando intento 3 en 15s"},
    {"channel message", event::ChannelMessage{"#chan", "bob", "hi"}, "[#chan] <bob> hi"},
    {"private message hides target", event::PrivateMessage{"bob", "hi", "me"}, "[privado] <bob> hi"},
    {"channel notice", event::ChannelNotice{"#chan", "bob", "hi"}, "[#chan] -bob- hi"},
    {"private notice", event::PrivateNotice{"bob", "hi", "me"}, "[privado] -bob- hi"},
    {"channel action", event::ChannelAction{"#chan", "bob", "waves"}, "[#chan] * bob waves"},
    {"private action", event::PrivateAction{"bob", "waves", "me"}, "[privado] * bob waves"},
    {"ctcp without args", event::CtcpRequest{"bob", "me", "VERSION", std::nullopt}, "* CTCP VERSION de bob: "},
    {"ctcp with args", event::CtcpRequest{"bob", "me", "PING", "123"}, "* CTCP PING de bob: 123"},
    {"ctcp reply", event::CtcpReply{"bob", "me", "VERSION", "Other 1.0"}, "* respuesta CTCP VERSION de bob: Other 1.0"},
    {"ctcp reply without args", event::CtcpReply{"bob", "me", "PING", std::nullopt}, "* respuesta CTCP PING de bob: "},
    {"joined", event::UserJoined{"ana", "#canal"}, "* ana ha entrado en #canal"},
    {"kicked", event::UserKicked{"#canal", "op", "ana", "fuera"}, "* op ha expulsado a ana de #canal: fuera"},
    {"kicked without reason", event::UserKicked{"#canal", "op", "ana", std::nullopt},
     "* op ha expulsado a ana de #canal"},
    {"parted without reason", event::UserParted{"ana", "#canal", std::nullopt}, "* ana ha salido de #canal"},
    {"parted with a blank reason", event::UserParted{"ana", "#canal", "  "}, "* ana ha salido de #canal"},
    {"parted with reason", event::UserParted{"ana", "#canal", "luego"}, "* ana ha salido de #canal: luego"},
    {"quit without reason", event::UserQuit{"bob", std::nullopt}, "* bob se ha desconectado"},
    {"quit with an empty reason", event::UserQuit{"bob", ""}, "* bob se ha desconectado"},
    {"away", event::UserAway{"bob", "lunch"}, "* bob está ausente: lunch"},
    {"invited", event::Invited{"bob", "#chan"}, "* bob te invita a #chan"},
    {"server notice", event::ServerNotice{"irc.test", "hello"}, "[servidor] -irc.test- hello"},
    {"quit with reason", event::UserQuit{"bob", "bye"}, "* bob se ha desconectado: bye"},
    {"nick changed", event::NickChanged{"ana", "ana_"}, "* ana ahora es ana_"},
    {"mode with args", event::ChannelModeChanged{"#chan", "op", "+ov", {"a", "b"}}, "* MODE #chan por op: +ov a b"},
    {"mode without args keeps the space", event::ChannelModeChanged{"#chan", "op", "+m", {}},
     "* MODE #chan por op: +m "},
    {"channel modes", event::ChannelModes{"#chan", "+k", {"key"}}, "* modos de #chan: +k key"},
    {"created", event::ChannelCreated{"#chan", "1700000000"}, "* #chan creado en 1700000000"},
    {"user mode", event::UserModeChanged{"bob", "bob", "+i"}, "* UMODE bob por bob: +i"},
    {"topic", event::Topic{"#chan", "hello"}, "* topic de #chan: hello"},
    {"list start", event::ChannelListStart{}, "* inicio de lista de canales"},
    {"list entry", event::ChannelListEntry{"#chan", "t", 12}, "* canal #chan (12 usuarios): t"},
    {"list end", event::ChannelListEnd{}, "* fin de lista de canales"},
    {"names counts members", event::NamesReply{"#chan", {{"a", ""}, {"b", "@"}}}, "* #chan: 2 usuarios recibidos"},
    {"names end", event::NamesEnd{"#chan"}, "* fin de lista de usuarios en #chan"},
    {"who reply", event::WhoReply{{"#chan", "user", "host", "srv", "nick", "H@", "Real"}},
     "* WHO #chan nick!user@host"},
    {"who end", event::WhoEnd{"#chan"}, "* fin de WHO #chan"},
    {"whois user", event::WhoisUser{"bob", "u", "h", "Bob B"}, "* WHOIS bob: u@h (Bob B)"},
    {"whois server", event::WhoisServer{"bob", "srv", "info"}, "* WHOIS bob: servidor srv (info)"},
    {"whois operator", event::WhoisOperator{"bob", "is an operator"}, "* WHOIS bob: is an operator"},
    {"whois idle", event::WhoisIdle{"bob", 42, 1000}, "* WHOIS bob: idle 42"},
    {"whois idle without value", event::WhoisIdle{"bob", std::nullopt, 1000}, "* WHOIS bob: idle "},
    {"whois channels", event::WhoisChannels{"bob", {"@#a", "#b"}}, "* WHOIS bob: canales @#a #b"},
    {"whois channels empty", event::WhoisChannels{"bob", {}}, "* WHOIS bob: canales "},
    {"whois account", event::WhoisAccount{"bob", "bobacct"}, "* WHOIS bob: cuenta bobacct"},
    {"whois secure", event::WhoisSecure{"bob", "is using TLS"}, "* WHOIS bob: is using TLS"},
    {"whois end", event::WhoisEnd{"bob"}, "* fin de WHOIS bob"},
    {"cap negotiation ended", event::CapNegotiationEnded{"demasiadas capacidades ofrecidas"},
     "* negociación CAP terminada: demasiadas capacidades ofrecidas"},
    {"ping", event::Ping{"tok"}, "* ping: tok"},
    {"raw", event::Raw{"372 me - hello"}, "* raw: 372 me - hello"},
    {"line sent of the password line", event::LineSent{"PASS"}, "> PASS"},
    {"password never shown", event::LineSent{"PASS s3cret"}, "> PASS"},
    {"password never shown, any case", event::LineSent{"pass s3cret"}, "> PASS"},
    {"other lines shown whole", event::LineSent{"PRIVMSG #c :PASS word"}, "> PRIVMSG #c :PASS word"},
    {"line received", event::LineReceived{":srv PING :x"}, "< :srv PING :x"},
    {"braces in values are not templates", event::ChannelMessage{"#c", "{}", "a {} b"}, "[#c] <{}> a {} b"},
};

TEST(FormatClientEvent, WritesEachKindWithItsTemplate) {
    for (const auto& c : format_cases) {
        SCOPED_TRACE(c.name);
        // without_isolates strips the isolation marks so the expected templates read plainly.
        EXPECT_EQ(test::without_isolates(format_client_event(c.event)), c.text);
    }
}

// The technical log shows these lines among its own words: a name from the
// server is isolated and what it leaves open is closed inside.
TEST(FormatClientEvent, IsolatesEveryValueFromTheWordsAround) {
    using test::isolated;
    // Each value is wrapped in U+2068 FIRST STRONG ISOLATE and U+2069 POP DIRECTIONAL ISOLATE. A
    // value that leaves an override open, here U+202E, gets U+202C POP DIRECTIONAL FORMATTING
    // added before its closing isolate, so its direction does not reach the words after it.
    EXPECT_EQ(format_client_event(event::UserJoined{"nick\u202E", "#c"}),
              "* \u2068nick\u202E\u202C\u2069 ha entrado en " + isolated("#c"));
    // A stray closing isolate at the start of a value is dropped, leaving plain bob, and an
    // isolate the value opens itself, U+2067 here, is closed by an extra U+2069 inside the
    // wrapper.
    EXPECT_EQ(format_client_event(event::UserQuit{"\u2069bob", "\u2067x"}),
              "* " + isolated("bob") + " se ha desconectado: \u2068\u2067x\u2069\u2069");
    // An empty value still gets its pair of marks.
    EXPECT_EQ(format_client_event(event::Disconnected{}), "* desconectado: " + isolated(""));
}

// Prefixes are whole characters kept in the order added: a repeated @ is skipped and the two-byte
// é counts as one prefix.
TEST(ChannelUser, PrefixesAreWholeCharactersWithoutDuplicates) {
    ChannelUser user{"bob", ""};
    user.add_prefix("@");
    user.add_prefix("+");
    user.add_prefix("@");
    user.add_prefix("é");
    EXPECT_EQ(user.prefixes, "@+é");
    EXPECT_TRUE(user.has_prefix("é"));

    ChannelUser repeated{"x", "@+@"};
    // Removal takes out every copy, so @+@ becomes +.
    repeated.remove_prefix("@");
    EXPECT_EQ(repeated.prefixes, "+");
}

}  // namespace
}  // namespace velorin::client
