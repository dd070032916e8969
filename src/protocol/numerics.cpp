/*
 * Classifies received command words into a CommandKind. Three ASCII digits become a numeric reply
 * named from two constant tables; a known word matches a fixed list after upper-casing; any other
 * word keeps its upper-cased text. Codes 300 to 399 are looked up by direct index in names_3xx,
 * and every other code by binary search in other_names, whose order a static_assert checks at
 * compile time. A named reply counts as an error when its name starts with "ERR_", as a plain
 * reply otherwise, and an unknown code stays unnamed.
 */
#include "protocol/numerics.hpp"

#include "util/text.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace velorin::protocol {
namespace {

using namespace std::string_view_literals;

// One entry of the sorted table that numeric_name searches. The names point at string literals, so
// the views stay valid for the whole run.
struct NamedCode {
    std::uint16_t code;
    std::string_view name;
};

// Codes outside 300-399, sorted by code.
constexpr std::array<NamedCode, 79> other_names{{
    {1, "RPL_WELCOME"}, {2, "RPL_YOURHOST"}, {3, "RPL_CREATED"}, {4, "RPL_MYINFO"},
    {5, "RPL_ISUPPORT"}, {10, "RPL_BOUNCE"}, {212, "RPL_STATSCOMMANDS"},
    {219, "RPL_ENDOFSTATS"}, {221, "RPL_UMODEIS"}, {242, "RPL_STATSUPTIME"},
    {251, "RPL_LUSERCLIENT"}, {252, "RPL_LUSEROP"}, {253, "RPL_LUSERUNKNOWN"},
    {254, "RPL_LUSERCHANNELS"}, {255, "RPL_LUSERME"}, {256, "RPL_ADMINME"},
    {257, "RPL_ADMINLOC1"}, {258, "RPL_ADMINLOC2"}, {259, "RPL_ADMINEMAIL"},
    {263, "RPL_TRYAGAIN"}, {265, "RPL_LOCALUSERS"}, {266, "RPL_GLOBALUSERS"},
    {276, "RPL_WHOISCERTFP"},
    {400, "ERR_UNKNOWNERROR"}, {401, "ERR_NOSUCHNICK"}, {402, "ERR_NOSUCHSERVER"},
    {403, "ERR_NOSUCHCHANNEL"}, {404, "ERR_CANNOTSENDTOCHAN"}, {405, "ERR_TOOMANYCHANNELS"},
    {406, "ERR_WASNOSUCHNICK"}, {409, "ERR_NOORIGIN"}, {411, "ERR_NORECIPIENT"},
    {412, "ERR_NOTEXTTOSEND"}, {417, "ERR_INPUTTOOLONG"}, {421, "ERR_UNKNOWNCOMMAND"},
    {422, "ERR_NOMOTD"}, {431, "ERR_NONICKNAMEGIVEN"}, {432, "ERR_ERRONEUSNICKNAME"},
    {433, "ERR_NICKNAMEINUSE"}, {436, "ERR_NICKCOLLISION"}, {441, "ERR_USERNOTINCHANNEL"},
    {442, "ERR_NOTONCHANNEL"}, {443, "ERR_USERONCHANNEL"}, {451, "ERR_NOTREGISTERED"},
    {461, "ERR_NEEDMOREPARAMS"}, {462, "ERR_ALREADYREGISTERED"}, {464, "ERR_PASSWDMISMATCH"},
    {465, "ERR_YOUREBANNEDCREEP"}, {471, "ERR_CHANNELISFULL"}, {472, "ERR_UNKNOWNMODE"},
    {473, "ERR_INVITEONLYCHAN"}, {474, "ERR_BANNEDFROMCHAN"}, {475, "ERR_BADCHANNELKEY"},
    {476, "ERR_BADCHANMASK"}, {481, "ERR_NOPRIVILEGES"}, {482, "ERR_CHANOPRIVSNEEDED"},
    {483, "ERR_CANTKILLSERVER"}, {491, "ERR_NOOPERHOST"}, {501, "ERR_UMODEUNKNOWNFLAG"},
    {502, "ERR_USERSDONTMATCH"}, {524, "ERR_HELPNOTFOUND"}, {525, "ERR_INVALIDKEY"},
    {670, "RPL_STARTTLS"}, {671, "RPL_WHOISSECURE"}, {691, "ERR_STARTTLS"},
    {696, "ERR_INVALIDMODEPARAM"}, {704, "RPL_HELPSTART"}, {705, "RPL_HELPTXT"},
    {706, "RPL_ENDOFHELP"}, {723, "ERR_NOPRIVS"}, {900, "RPL_LOGGEDIN"},
    {901, "RPL_LOGGEDOUT"}, {902, "ERR_NICKLOCKED"}, {903, "RPL_SASLSUCCESS"},
    {904, "ERR_SASLFAIL"}, {905, "ERR_SASLTOOLONG"}, {906, "ERR_SASLABORTED"},
    {907, "ERR_SASLALREADY"}, {908, "RPL_SASLMECHS"},
}};

// Indexed by code minus 300; empty where the code has no name.
constexpr std::array<std::string_view, 92> names_3xx = [] {
    // Value-initialised, so every slot not named below holds an empty view, which numeric_name_3xx
    // reads as no name. The 92 slots cover 300 to 391, the highest code in the list.
    std::array<std::string_view, 92> table{};
    const std::pair<std::uint16_t, std::string_view> named[] = {
        {300, "RPL_NONE"}, {301, "RPL_AWAY"}, {302, "RPL_USERHOST"}, {305, "RPL_UNAWAY"},
        {306, "RPL_NOWAWAY"}, {307, "RPL_WHOISREGNICK"}, {311, "RPL_WHOISUSER"},
        {312, "RPL_WHOISSERVER"}, {313, "RPL_WHOISOPERATOR"}, {314, "RPL_WHOWASUSER"},
        {315, "RPL_ENDOFWHO"}, {317, "RPL_WHOISIDLE"}, {318, "RPL_ENDOFWHOIS"},
        {319, "RPL_WHOISCHANNELS"}, {320, "RPL_WHOISSPECIAL"}, {321, "RPL_LISTSTART"},
        {322, "RPL_LIST"}, {323, "RPL_LISTEND"}, {324, "RPL_CHANNELMODEIS"},
        {329, "RPL_CREATIONTIME"}, {330, "RPL_WHOISACCOUNT"}, {331, "RPL_NOTOPIC"},
        {332, "RPL_TOPIC"}, {333, "RPL_TOPICWHOTIME"}, {336, "RPL_INVITELIST"},
        {337, "RPL_ENDOFINVITELIST"}, {338, "RPL_WHOISACTUALLY"}, {341, "RPL_INVITING"},
        {346, "RPL_INVEXLIST"}, {347, "RPL_ENDOFINVEXLIST"}, {348, "RPL_EXCEPTLIST"},
        {349, "RPL_ENDOFEXCEPTLIST"}, {351, "RPL_VERSION"}, {352, "RPL_WHOREPLY"},
        {353, "RPL_NAMREPLY"}, {364, "RPL_LINKS"}, {365, "RPL_ENDOFLINKS"},
        {366, "RPL_ENDOFNAMES"}, {367, "RPL_BANLIST"}, {368, "RPL_ENDOFBANLIST"},
        {369, "RPL_ENDOFWHOWAS"}, {371, "RPL_INFO"}, {372, "RPL_MOTD"},
        {374, "RPL_ENDOFINFO"}, {375, "RPL_MOTDSTART"}, {376, "RPL_ENDOFMOTD"},
        {378, "RPL_WHOISHOST"}, {379, "RPL_WHOISMODES"}, {381, "RPL_YOUREOPER"},
        {382, "RPL_REHASHING"}, {391, "RPL_TIME"},
    };
    // Evaluated at compile time; each code lands at code minus 300, so 353 fills index 53.
    for (const auto& [code, name] : named) table[code - 300] = name;
    return table;
}();

// Requires strictly increasing codes, so equal neighbours also fail. A duplicated code therefore
// cannot leave lower_bound choosing between two names.
constexpr bool sorted_by_code() {
    for (std::size_t i = 1; i < other_names.size(); ++i) {
        if (other_names[i - 1].code >= other_names[i].code) return false;
    }
    return true;
}
static_assert(sorted_by_code(), "the lookup below relies on the order");

// Matching compares against every word, so the order of this list does not matter. Numeric follows
// the 33 plain kinds in the enum, so its value is 33.
constexpr std::pair<std::string_view, CommandKind::Kind> command_words[] = {
    {"PASS", CommandKind::Pass}, {"NICK", CommandKind::Nick}, {"USER", CommandKind::User},
    {"CAP", CommandKind::Cap}, {"AUTHENTICATE", CommandKind::Authenticate},
    {"PING", CommandKind::Ping}, {"PONG", CommandKind::Pong}, {"JOIN", CommandKind::Join},
    {"PART", CommandKind::Part}, {"PRIVMSG", CommandKind::Privmsg},
    {"NOTICE", CommandKind::Notice}, {"QUIT", CommandKind::Quit}, {"MODE", CommandKind::Mode},
    {"TOPIC", CommandKind::Topic}, {"NAMES", CommandKind::Names}, {"LIST", CommandKind::List},
    {"WHO", CommandKind::Who}, {"WHOIS", CommandKind::Whois}, {"WHOWAS", CommandKind::Whowas},
    {"AWAY", CommandKind::Away}, {"INVITE", CommandKind::Invite}, {"KICK", CommandKind::Kick},
    {"KILL", CommandKind::Kill}, {"OPER", CommandKind::Oper}, {"MOTD", CommandKind::Motd},
    {"VERSION", CommandKind::Version}, {"TIME", CommandKind::Time},
    {"STATS", CommandKind::Stats}, {"LINKS", CommandKind::Links}, {"ADMIN", CommandKind::Admin},
    {"INFO", CommandKind::Info}, {"ISON", CommandKind::Ison},
    {"USERHOST", CommandKind::Userhost},
};
// Ties the word count to the enum. Adding a plain kind before Numeric without its word, or a word
// without its kind, stops the build.
static_assert(std::size(command_words) == CommandKind::Numeric);

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

CommandKind CommandKind::numeric(NumericReply reply) { return CommandKind(Numeric, reply); }

// Stores the text as given; classify_command passes it already upper-cased.
CommandKind CommandKind::other(std::string upper_text) { return CommandKind(Other, std::move(upper_text)); }

std::optional<std::string_view> numeric_name_3xx(std::uint16_t code) {
    // The bound comes from the table size, so 392 to 399 return nothing. numeric_name sends every
    // 3xx code here and never tries the other table for them.
    if (code < 300 || code >= 300 + names_3xx.size()) return std::nullopt;
    const std::string_view name = names_3xx[code - 300];
    if (name.empty()) return std::nullopt;
    return name;
}

std::optional<std::string_view> numeric_name(std::uint16_t code) {
    if (code >= 300 && code <= 399) return numeric_name_3xx(code);
    // lower_bound finds the first entry whose code is not below the one asked. The equality check
    // then rejects a gap: asking for 7 lands on the entry for 10 and gives nothing.
    const auto found = std::lower_bound(other_names.begin(), other_names.end(), code,
                                        [](const NamedCode& entry, std::uint16_t c) { return entry.code < c; });
    if (found == other_names.end() || found->code != code) return std::nullopt;
    return found->name;
}

std::optional<NumericReply> classify_numeric(std::string_view command) {
    // Exactly three digits are required, so "01", "0001" and "1a2" are treated as words. Leading
    // zeros inside three digits count: "001" is code 1.
    if (command.size() != 3 || !is_ascii_digit(command[0]) || !is_ascii_digit(command[1]) ||
        !is_ascii_digit(command[2])) {
        return std::nullopt;
    }
    // For example, "433" gives 4*100 + 3*10 + 3 = 433. The largest possible value, 999, fits in
    // uint16_t.
    const auto code = static_cast<std::uint16_t>((command[0] - '0') * 100 + (command[1] - '0') * 10 +
                                                 (command[2] - '0'));
    NumericReply reply{code, numeric_name(code), NumericKind::Unnamed};
    // 433 is named ERR_NICKNAMEINUSE, so it is an Error. 001 is RPL_WELCOME, so it is a Reply. 999
    // has no name and stays Unnamed.
    if (reply.name) reply.kind = reply.name->starts_with("ERR_") ? NumericKind::Error : NumericKind::Reply;
    return reply;
}

CommandKind classify_command(std::string_view command) {
    // Numerics are tried first, so a digit word never reaches the word list.
    if (auto reply = classify_numeric(command)) return CommandKind::numeric(*reply);
    // Upper-casing before the comparison makes "privmsg" and "PrivMsg" match PRIVMSG. The same
    // upper-cased text is what an unknown word keeps.
    std::string upper = to_ascii_upper(command);
    for (const auto& [word, kind] : command_words) {
        if (upper == word) return CommandKind(kind, std::monostate{});
    }
    return CommandKind::other(std::move(upper));
}

}  // namespace velorin::protocol
