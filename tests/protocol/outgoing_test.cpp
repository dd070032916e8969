/*
 * Tests how outgoing commands are built and written as wire lines. Each `build_*` helper or
 * `new_outgoing_message` produces an `OutgoingMessage` with a command, parameters and an optional
 * trailing part. `to_wire_line` writes these joined by spaces, puts ':' before the trailing part
 * and ends with CRLF. It fails with `LineBreakOrNul` when any part holds CR, LF or NUL. The
 * rejection test tries each bad text in every builder slot.
 */
#include "protocol/outgoing.hpp"

#include "protocol_printers.hpp"

#include <gtest/gtest.h>

namespace velorin::protocol {
namespace {

struct WireCase {
    const char* name;
    OutgoingMessage message;
    std::string wire;
};

// The static local vector is built once on first call and returned by reference, so it is not
// rebuilt on later calls.
const std::vector<WireCase>& wire_cases() {
    // A nullopt reason drops the trailing part, while an empty string still writes " :", as in
    // "TOPIC #chan :". PONG always puts its token in the trailing part. The split literals "\x01"
    // "ACTION" stop the hex escape from absorbing the letter A. The last case shows pushed
    // parameters written verbatim, so "a b" becomes two words on the wire.
    static const std::vector<WireCase> cases = {
        {"privmsg", build_privmsg("#chan", "hello world"), "PRIVMSG #chan :hello world\r\n"},
        {"notice", build_notice("bob", "\x01VERSION x\x01"), "NOTICE bob :\x01VERSION x\x01\r\n"},
        {"action", build_action("#chan", "waves"), "PRIVMSG #chan :\x01" "ACTION waves\x01\r\n"},
        {"empty action text", build_action("bob", ""), "PRIVMSG bob :\x01" "ACTION \x01\r\n"},
        {"nick", build_nick("velo"), "NICK velo\r\n"},
        {"part without reason", build_part("#chan", std::nullopt), "PART #chan\r\n"},
        {"part with reason", build_part("#chan", "good night"), "PART #chan :good night\r\n"},
        {"topic asked", build_topic("#chan", std::nullopt), "TOPIC #chan\r\n"},
        {"topic set", build_topic("#chan", "new topic words"), "TOPIC #chan :new topic words\r\n"},
        {"topic cleared", build_topic("#chan", ""), "TOPIC #chan :\r\n"},
        {"kick without reason", build_kick("#chan", "bob", std::nullopt), "KICK #chan bob\r\n"},
        {"kick with reason", build_kick("#chan", "bob", "too loud"), "KICK #chan bob :too loud\r\n"},
        {"away set", build_away("gone for lunch"), "AWAY :gone for lunch\r\n"},
        {"away unset", build_away(std::nullopt), "AWAY\r\n"},
        {"kill", build_kill("bob", "spam bot"), "KILL bob :spam bot\r\n"},
        {"wallops", build_wallops("maintenance at noon"), "WALLOPS :maintenance at noon\r\n"},
        {"pong token always trailing", build_pong("irc.example.net"), "PONG :irc.example.net\r\n"},
        {"pong with empty token", build_pong(""), "PONG :\r\n"},
        {"quit without reason", build_quit(std::nullopt), "QUIT\r\n"},
        {"quit with reason", build_quit("bye now"), "QUIT :bye now\r\n"},
        {"user", build_user("velo", "Velorin User"), "USER velo 0 * :Velorin User\r\n"},
        {"user with empty realname", build_user("velo", ""), "USER velo 0 * :\r\n"},
        {"cap end", build_cap_end(), "CAP END\r\n"},
        {"cap req", build_cap_req({"server-time", "multi-prefix"}), "CAP REQ :server-time multi-prefix\r\n"},
        {"cap req of nothing", build_cap_req({}), "CAP REQ :\r\n"},
        {"command alone", new_outgoing_message("list"), "LIST\r\n"},
        {"parameters written as stored",
         new_outgoing_message("x").push_param("a b").push_param(":c").push_param(""),
         "X a b :c \r\n"},
    };
    return cases;
}

TEST(ToWireLine, WritesCommandParametersAndTrailingThenCrLf) {
    for (const auto& c : wire_cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_wire_line(c.message), c.wire);
    }
}

TEST(ToWireLine, RefusesALineBreakOrNulInAnyPartOfAnyCommand) {
    using namespace std::string_literals;
    // The `s` suffix keeps the embedded NUL; a plain literal would end the string at it and leave
    // only "a".
    const std::string bad[] = {"a\r\nQUIT :x", "a\rb", "a\nb", "a\0b"s, "\r", "\n", "\0"s};
    for (const std::string& text : bad) {
        // `PrintToString` shows the control bytes escaped, so the trace stays readable.
        SCOPED_TRACE(::testing::PrintToString(text));
        // Each bad text is placed in one slot per message: target, text, nick, reason, token,
        // username, realname, cap name, the command itself and a pushed parameter.
        const OutgoingMessage messages[] = {
            build_privmsg(text, "hi"),     build_privmsg("#chan", text),  build_notice(text, "\x01VERSION x\x01"),
            build_action("#chan", text),   build_nick(text),              build_part("#chan", text),
            build_kick("#chan", text, {}), build_pong(text),              build_quit(text),
            build_user(text, "real"),      build_user("velo", text),      build_cap_req({"server-time", text}),
            new_outgoing_message(text),    new_outgoing_message("JOIN").push_param("#a").push_param(text),
        };
        for (const OutgoingMessage& message : messages) {
            // Streaming the command tells which message was not refused.
            EXPECT_EQ(to_wire_line(message), fail(OutgoingError::LineBreakOrNul)) << message.command;
        }
    }
    EXPECT_EQ(format_outgoing_error(OutgoingError::LineBreakOrNul), "parameter cannot contain CR, LF or NUL");
    // Other control bytes are the text's own: CTCP and colour codes use them.
    EXPECT_EQ(to_wire_line(build_privmsg("#chan", "\x01\x02\x03" "4\t\x7f")), "PRIVMSG #chan :\x01\x02\x03" "4\t\x7f\r\n");
}

TEST(OutgoingMessage, UpperCasesAsciiLettersOfTheCommandOnly) {
    // A fresh message starts with no parameters and no trailing part.
    EXPECT_EQ(new_outgoing_message("privmsg"), (OutgoingMessage{"PRIVMSG", {}, std::nullopt}));
    // Only ASCII letters are upper-cased; the bytes of ó pass through unchanged.
    EXPECT_EQ(new_outgoing_message("jóin").command, "JóIN");
}

TEST(OutgoingMessage, PushParamChainsOnVariablesAndTemporaries) {
    OutgoingMessage join = new_outgoing_message("JOIN");
    // `push_param` chains on a named variable here and on a temporary below, so both uses compile
    // and keep every parameter in order.
    join.push_param("#a").push_param("key");
    EXPECT_EQ(join.params, (std::vector<std::string>{"#a", "key"}));
    EXPECT_EQ(to_wire_line(new_outgoing_message("join").push_param("#b")), "JOIN #b\r\n");
}

}  // namespace
}  // namespace velorin::protocol
