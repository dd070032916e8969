/*
 * Checks map_message, which turns each parsed IRC line into one typed ClientEvent, against a table
 * of lines and the events they must give. It also checks the helpers that split NAMES words into
 * nicknames and prefix symbols. Every line goes through protocol::parse_line first, so a failure
 * can come from either step. The printer above makes gtest show a mismatched event as its log
 * text. Rows are grouped by command family, and anything the mapper does not model comes back as
 * Raw, holding the command and its parameters.
 */
#include "client/events/mapper.hpp"

#include "protocol/parser.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <type_traits>

namespace velorin::client {
namespace event {
// A failing case shows the event's log text instead of raw bytes.
template <class Kind>
    requires std::is_constructible_v<ClientEvent, const Kind&>
void PrintTo(const Kind& kind, std::ostream* os) {
    *os << format_client_event(ClientEvent(kind));
}
}  // namespace event

namespace {

// Parses and maps one table line. A parse failure is reported with the line itself, so the table
// row that broke is named.
ClientEvent map_line(std::string_view line) {
    auto parsed = protocol::parse_line(line);
    EXPECT_TRUE(parsed.has_value()) << line;
    // When parsing fails, a Raw placeholder is returned instead of dereferencing an empty
    // optional, so the comparison still runs and fails visibly.
    return parsed ? map_message(*parsed) : ClientEvent{event::Raw{"<unparsed>"}};
}

// One row: the wire line as received and the single event it must map to.
struct MapCase {
    std::string_view line;
    ClientEvent expected;
};


// From the rows: a PRIVMSG or NOTICE target starting with #, & or ! is a channel. A body wrapped
// in \x01 is CTCP, and its command is uppercased. ACTION with text becomes an action, bare ACTION
// becomes a request, and any CTCP inside a NOTICE becomes a reply. A body that opens with \x01 and
// a space stays a plain notice. A source without ! is a server. JOIN, PART, QUIT, NICK, PRIVMSG
// and NOTICE without a nickname source give Raw, while PING and MODE map without one. Raw text
// joins the command and parameters with spaces, dropping the trailing colon.
const MapCase map_cases[] = {
    // Messages, notices and CTCP.
    {":bob!u@h PRIVMSG #chan :hi", event::ChannelMessage{"#chan", "bob", "hi"}},
    {":bob!u@h PRIVMSG me :hi", event::PrivateMessage{"bob", "hi", "me"}},
    // Every channel prefix names a channel, as a JOIN of it would.
    {":bob!u@h PRIVMSG &local :hi", event::ChannelMessage{"&local", "bob", "hi"}},
    {":bob!u@h PRIVMSG !safe :hi", event::ChannelMessage{"!safe", "bob", "hi"}},
    {":bob!u@h PRIVMSG #chan", event::ChannelMessage{"#chan", "bob", ""}},
    {":bob!u@h PRIVMSG #chan :\x01" "ACTION waves\x01", event::ChannelAction{"#chan", "bob", "waves"}},
    {":bob!u@h PRIVMSG me :\x01" "ACTION waves\x01", event::PrivateAction{"bob", "waves", "me"}},
    {":bob!u@h PRIVMSG me :\x01" "ACTION\x01", event::CtcpRequest{"bob", "me", "ACTION", std::nullopt}},
    {":bob!u@h PRIVMSG me :\x01" "VERSION\x01", event::CtcpRequest{"bob", "me", "VERSION", std::nullopt}},
    {":bob!u@h PRIVMSG #chan :\x01ping 123\x01", event::CtcpRequest{"bob", "#chan", "PING", "123"}},
    {":bob!u@h NOTICE me :\x01VERSION x\x01", event::CtcpReply{"bob", "me", "VERSION", "x"}},
    {":me!u@h NOTICE bob :\x01VERSION VelorinIRC Core v2\x01",
     event::CtcpReply{"me", "bob", "VERSION", "VelorinIRC Core v2"}},
    {":bob!u@h NOTICE #chan :\x01" "ACTION waves\x01", event::CtcpReply{"bob", "#chan", "ACTION", "waves"}},
    {":bob!u@h NOTICE me :\x01 x\x01", event::PrivateNotice{"bob", "\x01 x\x01", "me"}},
    // The server's own notices (a source without "!") open no conversation.
    {":irc.local NOTICE * :*** Looking up your hostname",
     event::ServerNotice{"irc.local", "*** Looking up your hostname"}},
    {":irc.local NOTICE me :*** You are connected", event::ServerNotice{"irc.local", "*** You are connected"}},
    {":irc.local NOTICE #chan :maintenance", event::ChannelNotice{"#chan", "irc.local", "maintenance"}},
    {":NickServ!s@services NOTICE me :identify", event::PrivateNotice{"NickServ", "identify", "me"}},
    {":bob!u@h INVITE me :#chan", event::Invited{"bob", "#chan"}},
    {":bob!u@h INVITE me", event::Raw{"INVITE me"}},
    // Membership and nicknames.
    {":bob!u@h JOIN :#chan", event::UserJoined{"bob", "#chan"}},
    {":bob!u@h JOIN #chan", event::UserJoined{"bob", "#chan"}},
    {":bob!u@h PART #chan", event::UserParted{"bob", "#chan", std::nullopt}},
    {":bob!u@h PART #chan :", event::UserParted{"bob", "#chan", ""}},
    {":bob!u@h PART #chan :see you", event::UserParted{"bob", "#chan", "see you"}},
    {":op!u@h KICK #chan bob :bye", event::UserKicked{"#chan", "op", "bob", "bye"}},
    {":op!u@h KICK #chan bob", event::UserKicked{"#chan", "op", "bob", std::nullopt}},
    {":bob!u@h QUIT :bye", event::UserQuit{"bob", "bye"}},
    {":bob!u@h QUIT", event::UserQuit{"bob", std::nullopt}},
    {":bob!u@h NICK :bobby", event::NickChanged{"bob", "bobby"}},
    {":bob!u@h NICK bobby", event::NickChanged{"bob", "bobby"}},
    {"PING :token", event::Ping{"token"}},
    {"PING token", event::Ping{"token"}},
    {"PING", event::Ping{""}},
    // MODE.
    {":bob MODE bob +i", event::UserModeChanged{"bob", "bob", "+i"}},
    {":op!u@h MODE #chan +ov a b", event::ChannelModeChanged{"#chan", "op", "+ov", {"a", "b"}}},
    {":srv.example MODE #chan +m", event::ChannelModeChanged{"#chan", "srv.example", "+m", {}}},
    {"MODE #chan +m", event::ChannelModeChanged{"#chan", "", "+m", {}}},
    // Registration and errors.
    {":srv 001 me :Welcome", event::Registered{"me", "Welcome"}},
    {":srv 005 me CHANTYPES=# PREFIX=(ov)@+ :are supported", event::ISupport{{"CHANTYPES=#", "PREFIX=(ov)@+"}}},
    {":srv 433 * bob :Nickname is already in use", event::NicknameInUse{"bob"}},
    {":srv 433 :Nickname is already in use", event::NicknameInUse{""}},
    {":srv 401 me ghost :No such nick", event::ServerError{401, "ERR_NOSUCHNICK", "ghost", "No such nick"}},
    {":srv 401 me :No such nick", event::ServerError{401, "ERR_NOSUCHNICK", std::nullopt, "No such nick"}},
    {":srv 404 me #c :Cannot send", event::ServerError{404, "ERR_CANNOTSENDTOCHAN", "#c", "Cannot send"}},
    {":srv 421 me FOO :Unknown command", event::UnknownCommand{"FOO", "Unknown command"}},
    {":srv 475 me #c :Bad key", event::JoinFailed{"#c", 475, "Bad key"}},
    {":srv 301 me bob :Gone fishing", event::UserAway{"bob", "Gone fishing"}},
    {":srv 406 me ghost :There was no such nickname",
     event::ServerError{406, "ERR_WASNOSUCHNICK", "ghost", "There was no such nickname"}},
    {":srv 442 me #c :You're not on that channel",
     event::ServerError{442, "ERR_NOTONCHANNEL", "#c", "You're not on that channel"}},
    {":srv 461 me JOIN :Not enough parameters",
     event::ServerError{461, "ERR_NEEDMOREPARAMS", "JOIN", "Not enough parameters"}},
    {":srv 472 me k :is not a recognised channel mode",
     event::ServerError{472, "ERR_UNKNOWNMODE", "k", "is not a recognised channel mode"}},
    {":srv 481 me :Permission Denied", event::ServerError{481, "ERR_NOPRIVILEGES", std::nullopt, "Permission Denied"}},
    {":srv 482 me #c :You're not channel operator",
     event::ServerError{482, "ERR_CHANOPRIVSNEEDED", "#c", "You're not channel operator"}},
    {":srv 501 me :Unknown MODE flag", event::ServerError{501, "ERR_UMODEUNKNOWNFLAG", std::nullopt, "Unknown MODE flag"}},
    {":srv 471 me #c :Channel is full", event::JoinFailed{"#c", 471, "Channel is full"}},
    {":srv 473 me #c :Invite only", event::JoinFailed{"#c", 473, "Invite only"}},
    {":srv 474 me #c :Banned", event::JoinFailed{"#c", 474, "Banned"}},
    {":srv 405 me #c :Too many channels", event::JoinFailed{"#c", 405, "Too many channels"}},
    {":srv 476 me c :Bad channel mask", event::JoinFailed{"c", 476, "Bad channel mask"}},
    {":srv 479 me #bad*name :Illegal name", event::JoinFailed{"#bad*name", 479, "Illegal name"}},
    {":srv 485 me #c :Reserved", event::JoinFailed{"#c", 485, "Reserved"}},
    {":srv 437 me #c :Temporarily unavailable", event::JoinFailed{"#c", 437, "Temporarily unavailable"}},
    {":srv 437 * bob :Nick is temporarily unavailable", event::Raw{"437 * bob Nick is temporarily unavailable"}},
    // Channel replies.
    {":srv 332 me #chan :the topic", event::Topic{"#chan", "the topic"}},
    {":bob!u@h TOPIC #chan :new topic", event::Topic{"#chan", "new topic", "bob"}},
    {":irc.test TOPIC #chan :by the server", event::Topic{"#chan", "by the server", "irc.test"}},
    {":bob!u@h TOPIC #chan :", event::Topic{"#chan", "", "bob"}},
    {":bob!u@h TOPIC #chan word", event::Topic{"#chan", "word", "bob"}},
    {":srv 324 me #chan :+nt", event::ChannelModes{"#chan", "+nt", {}}},
    {":srv 324 me #chan +k key", event::ChannelModes{"#chan", "+k", {"key"}}},
    {":srv 324 me #chan", event::ChannelModes{"#chan", "", {}}},
    {":srv 329 me #chan 1700000000", event::ChannelCreated{"#chan", "1700000000"}},
    {":srv 329 me #chan :1700000000", event::ChannelCreated{"#chan", "1700000000"}},
    {":srv 353 me = #chan :@op +voice ~&owner plain @@",
     event::NamesReply{"#chan", {{"op", "@"}, {"voice", "+"}, {"owner", "~&"}, {"plain", ""}, {"", "@@"}}}},
    {":srv 353 me = #chan", event::NamesReply{"#chan", {}}},
    {":srv 366 me #chan :End of NAMES", event::NamesEnd{"#chan"}},
    {":srv 321 me Channel :Users Name", event::ChannelListStart{}},
    {":srv 322 me #chan many :topic", event::ChannelListEntry{"#chan", "topic", 0}},
    {":srv 322 me #chan +12 :t", event::ChannelListEntry{"#chan", "t", 12}},
    {":srv 322 me #chan 4294967296 :t", event::ChannelListEntry{"#chan", "t", 0}},
    {":srv 322 me #chan 4294967295 :t", event::ChannelListEntry{"#chan", "t", 4294967295u}},
    {":srv 323 me :End of LIST", event::ChannelListEnd{}},
    // WHO and WHOIS.
    {":srv 352 me #chan user host srv nick H@ :3 first second",
     event::WhoReply{{"#chan", "user", "host", "srv", "nick", "H@", "first second"}}},
    {":srv 352 me #chan user host srv nick H :3", event::WhoReply{{"#chan", "user", "host", "srv", "nick", "H", ""}}},
    {":srv 352 me #chan u", event::WhoReply{{"#chan", "u", "", "", "", "", ""}}},
    {":srv 315 me #chan :End of WHO", event::WhoEnd{"#chan"}},
    {":srv 311 me bob u h * :Bob B", event::WhoisUser{"bob", "u", "h", "Bob B"}},
    {":srv 312 me bob srv.example :Info", event::WhoisServer{"bob", "srv.example", "Info"}},
    {":srv 313 me bob :is an IRC operator", event::WhoisOperator{"bob", "is an IRC operator"}},
    {":srv 317 me bob 42 1000 :seconds idle", event::WhoisIdle{"bob", 42, 1000}},
    {":srv 317 me bob -5 x :seconds idle", event::WhoisIdle{"bob", std::nullopt, std::nullopt}},
    {":srv 317 me bob + ++1", event::WhoisIdle{"bob", std::nullopt, std::nullopt}},
    {":srv 317 me bob", event::WhoisIdle{"bob", std::nullopt, std::nullopt}},
    {":srv 318 me bob :End of WHOIS", event::WhoisEnd{"bob"}},
    {":srv 319 me bob :@#a  +#b #c ", event::WhoisChannels{"bob", {"@#a", "+#b", "#c"}}},
    {":srv 330 me bob acct :is logged in as", event::WhoisAccount{"bob", "acct"}},
    {":srv 671 me bob :is using a secure connection", event::WhoisSecure{"bob", "is using a secure connection"}},
    // Everything else is raw.
    {":srv 372 me :- hello", event::Raw{"372 me - hello"}},
    {":srv 331 me #chan :No topic", event::Raw{"331 me #chan No topic"}},
    {"@time=x :srv CAP * ACK :server-time", event::Raw{"CAP * ACK server-time"}},
    {":srv KNOCK #chan", event::Raw{"KNOCK #chan"}},
    // A trailing parameter stands in the position where the middle ones ran out.
    {":u!h@x PART :#second", event::UserParted{"u", "#second", std::nullopt}},
    {":u!h@x JOIN :#second", event::UserJoined{"u", "#second"}},
    {":op!h@x KICK #demo :bob", event::UserKicked{"#demo", "op", "bob", std::nullopt}},
    {":op!h@x MODE #demo +ov bob :bob", event::ChannelModeChanged{"#demo", "op", "+ov", {"bob", "bob"}}},
    {":op!h@x MODE #demo -o :bob", event::ChannelModeChanged{"#demo", "op", "-o", {"bob"}}},
    {":op!h@x MODE #demo :+m", event::ChannelModeChanged{"#demo", "op", "+m", {}}},
    {":me MODE me :+i", event::UserModeChanged{"me", "me", "+i"}},
    {":bob!u@h TOPIC :#chan", event::Topic{"#chan", "", "bob"}},
    {":bob!u@h PRIVMSG :#chan", event::ChannelMessage{"#chan", "bob", ""}},
    {":srv 324 me #chan +kl key :10", event::ChannelModes{"#chan", "+kl", {"key", "10"}}},
    {":srv 330 me bob :acct", event::WhoisAccount{"bob", "acct"}},
    {":srv 317 me bob 42 :1000", event::WhoisIdle{"bob", 42, 1000}},
    {":srv 312 me bob :srv.example", event::WhoisServer{"bob", "srv.example", ""}},
    {":srv 366 me :#chan", event::NamesEnd{"#chan"}},
    {":srv 318 me :bob", event::WhoisEnd{"bob"}},
    {":srv 475 me :#c", event::JoinFailed{"#c", 475, ""}},
    {":srv 001 :me", event::Registered{"me", ""}},
    // Lines that name no channel or nobody give no event of their own.
    {":bob!u@h JOIN", event::Raw{"JOIN"}},
    {":bob!u@h JOIN :", event::Raw{"JOIN "}},
    {"JOIN #chan", event::Raw{"JOIN #chan"}},
    {":bob!u@h PART", event::Raw{"PART"}},
    {"QUIT :bye", event::Raw{"QUIT bye"}},
    {":op!u@h KICK #chan", event::Raw{"KICK #chan"}},
    {":op!u@h KICK :#chan", event::Raw{"KICK #chan"}},
    {":bob!u@h NICK :", event::Raw{"NICK "}},
    {"NICK bobby", event::Raw{"NICK bobby"}},
    {"PRIVMSG #chan :hi", event::Raw{"PRIVMSG #chan hi"}},
    {":!u@h PRIVMSG me :hi", event::Raw{"PRIVMSG me hi"}},
    {"NOTICE * :*** Looking up your hostname", event::Raw{"NOTICE * *** Looking up your hostname"}},
    {"PRIVMSG me :\x01VERSION\x01", event::Raw{"PRIVMSG me \x01VERSION\x01"}},
    {"PRIVMSG #chan :\x01" "ACTION waves\x01", event::Raw{"PRIVMSG #chan \x01" "ACTION waves\x01"}},
    {":bob!u@h TOPIC", event::Raw{"TOPIC"}},
    {":srv 353 me = :", event::Raw{"353 me = "}},
    {":srv 366 me", event::Raw{"366 me"}},
};

// Number fields from the rows: a 322 user count that is not digits, or is above 4294967295,
// becomes 0, while +12 gives 12. A 317 idle time or sign-on time becomes nullopt when it is
// negative, not a number, or only signs. 437 is JoinFailed only when its target is a channel, and
// Raw otherwise. 433 takes the nickname from the parameter after the target, and gives an empty
// one when only the text is present.
TEST(MapMessage, MapsEachCommandAndNumeric) {
    for (const auto& c : map_cases) {
        SCOPED_TRACE(c.line);
        // SCOPED_TRACE above puts the wire line in any failure, and PrintTo shows both events as
        // log text.
        EXPECT_EQ(map_line(c.line), c.expected);
    }
}

// Only the leading run of ~, &, @, % and + is split off a NAMES word. Any other symbol, such as !,
// stays part of the nickname. Extra spaces between, before or after the words make no empty
// members.
TEST(ParseNamesMembers, KeepsEveryWordAndOnlyTheFiveSymbols) {
    EXPECT_EQ(parse_names_members("  !odd  %half  "),
              (std::vector<ChannelUser>{{"!odd", ""}, {"half", "%"}}));
    // Prefixes are taken only from the front, so a trailing + belongs to the nickname. A word made
    // only of symbols, as in the 353 row with @@, gives an empty nickname.
    EXPECT_EQ(parse_names_member("+@v+"), (ChannelUser{"v+", "+@"}));
    // collect_member_prefixes returns the leading symbols alone, repeats kept in order.
    EXPECT_EQ(collect_member_prefixes("~~x"), "~~");
    // An empty NAMES text gives no members at all.
    EXPECT_TRUE(parse_names_members("").empty());
}

}  // namespace
}  // namespace velorin::client
