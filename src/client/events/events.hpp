#pragma once

#include "client/link_ending.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velorin::client {

// A channel member: the nickname and the membership symbols it holds, as
// UTF-8 text with one character per symbol, in the order they were gained.
struct ChannelUser {
    std::string nick;
    std::string prefixes;

    // Appends the symbol (one character) unless the member holds it already.
    void add_prefix(std::string_view symbol);
    // Removes every occurrence of the symbol.
    void remove_prefix(std::string_view symbol);
    [[nodiscard]] bool has_prefix(std::string_view symbol) const;

    bool operator==(const ChannelUser&) const = default;
};

// The seven texts of one WHO reply line.
struct WhoEntry {
    std::string channel;
    std::string username;
    std::string host;
    std::string server;
    std::string nick;
    std::string flags;
    std::string realname;

    bool operator==(const WhoEntry&) const = default;
};

// The kinds of `ClientEvent`. An empty text stands for a parameter the line
// did not carry; optional fields are absent instead.
namespace event {

struct Registered {
    std::string nick;
    std::string message;
    bool operator==(const Registered&) const = default;
};
struct ISupport {
    std::vector<std::string> tokens;
    bool operator==(const ISupport&) const = default;
};
struct NicknameInUse {
    std::string nick;
    bool operator==(const NicknameInUse&) const = default;
};
// A server's answer that something the user asked failed. `told_in` is the
// channel or conversation the client state told it in (the one it concerns);
// absent, it is for the window to tell where the user is.
struct ServerError {
    std::uint16_t code = 0;
    std::optional<std::string> name;
    std::optional<std::string> target;
    std::string message;
    std::optional<std::string> told_in = std::nullopt;
    bool operator==(const ServerError&) const = default;
};
// `told_in_channel`: the channel has a history, which now ends with the reason.
struct JoinFailed {
    std::string channel;
    std::uint16_t code = 0;
    std::string message;
    bool told_in_channel = false;
    bool operator==(const JoinFailed&) const = default;
};
struct UnknownCommand {
    std::string command;
    std::string message;
    bool operator==(const UnknownCommand&) const = default;
};
struct ConnectionFailed {
    std::string message;
    bool operator==(const ConnectionFailed&) const = default;
};
struct Disconnected {
    std::optional<std::string> reason;
    // What the server said of the end, when it said something: the reason
    // shown, and whether the client tries again.
    std::optional<LinkEnding> ending = std::nullopt;
    // The client does not try again after this loss.
    [[nodiscard]] bool final() const { return ending && is_final(*ending); }
    bool operator==(const Disconnected&) const = default;
};
struct Reconnecting {
    std::uint64_t attempt = 0;
    std::uint64_t delay_secs = 0;
    bool operator==(const Reconnecting&) const = default;
};
// RPL_AWAY: the nickname the user wrote to is away. `told_in` as for ServerError.
struct UserAway {
    std::string nick;
    std::string message;
    std::optional<std::string> told_in = std::nullopt;
    bool operator==(const UserAway&) const = default;
};
// Someone invites the user to a channel.
struct Invited {
    std::string by;
    std::string channel;
    bool operator==(const Invited&) const = default;
};
// A NOTICE from the server itself, not from a person: no conversation of its own.
struct ServerNotice {
    std::string source;
    std::string text;
    bool operator==(const ServerNotice&) const = default;
};
struct ChannelMessage {
    std::string channel;
    std::string nick;
    std::string text;
    bool operator==(const ChannelMessage&) const = default;
};
// `target` is where the line was sent; it tells which conversation the
// server's echo of the user's own private line belongs to.
struct PrivateMessage {
    std::string nick;
    std::string text;
    std::string target;
    bool operator==(const PrivateMessage&) const = default;
};
struct ChannelNotice {
    std::string channel;
    std::string nick;
    std::string text;
    bool operator==(const ChannelNotice&) const = default;
};
struct PrivateNotice {
    std::string nick;
    std::string text;
    std::string target;
    bool operator==(const PrivateNotice&) const = default;
};
struct ChannelAction {
    std::string channel;
    std::string nick;
    std::string text;
    bool operator==(const ChannelAction&) const = default;
};
struct PrivateAction {
    std::string nick;
    std::string text;
    std::string target;
    bool operator==(const PrivateAction&) const = default;
};
struct CtcpRequest {
    std::string nick;
    std::string target;
    std::string command;
    std::optional<std::string> args;
    bool operator==(const CtcpRequest&) const = default;
};
// A CTCP answer (a NOTICE wrapped in 0x01), ours echoed back or another's.
struct CtcpReply {
    std::string nick;
    std::string target;
    std::string command;
    std::optional<std::string> args;
    bool operator==(const CtcpReply&) const = default;
};
struct UserJoined {
    std::string nick;
    std::string channel;
    bool operator==(const UserJoined&) const = default;
};
struct UserParted {
    std::string nick;
    std::string channel;
    std::optional<std::string> reason;
    bool operator==(const UserParted&) const = default;
};
// A member was put out of a channel by `by`.
struct UserKicked {
    std::string channel;
    std::string by;
    std::string nick;
    std::optional<std::string> reason;
    bool operator==(const UserKicked&) const = default;
};
// A quit and a nickname change concern every channel the nickname is in:
// `channels` names them as the session knew them when the line arrived (the
// session fills it in; the mapper leaves it empty), so that whoever shows the
// event needs no state of its own from that moment.
struct UserQuit {
    std::string nick;
    std::optional<std::string> reason;
    std::vector<std::string> channels = {};
    bool operator==(const UserQuit&) const = default;
};
struct NickChanged {
    std::string old_nick;
    std::string new_nick;
    std::vector<std::string> channels = {};
    bool operator==(const NickChanged&) const = default;
};
struct ChannelModeChanged {
    std::string channel;
    std::string by;
    std::string modes;
    std::vector<std::string> args;
    bool operator==(const ChannelModeChanged&) const = default;
};
struct ChannelModes {
    std::string channel;
    std::string modes;
    std::vector<std::string> args;
    bool operator==(const ChannelModes&) const = default;
};
struct ChannelCreated {
    std::string channel;
    std::string created;
    bool operator==(const ChannelCreated&) const = default;
};
struct UserModeChanged {
    std::string target;
    std::string by;
    std::string modes;
    bool operator==(const UserModeChanged&) const = default;
};
// `by` is who changed it; absent for the topic a server shows on joining.
struct Topic {
    std::string channel;
    std::string topic;
    std::optional<std::string> by = std::nullopt;
    bool operator==(const Topic&) const = default;
};
struct ChannelListStart {
    bool operator==(const ChannelListStart&) const = default;
};
struct ChannelListEntry {
    std::string channel;
    std::string topic;
    std::uint32_t users = 0;
    bool operator==(const ChannelListEntry&) const = default;
};
struct ChannelListEnd {
    bool operator==(const ChannelListEnd&) const = default;
};
struct NamesReply {
    std::string channel;
    std::vector<ChannelUser> members;
    bool operator==(const NamesReply&) const = default;
};
struct NamesEnd {
    std::string channel;
    bool operator==(const NamesEnd&) const = default;
};
struct WhoReply {
    WhoEntry entry;
    bool operator==(const WhoReply&) const = default;
};
struct WhoEnd {
    std::string mask;
    bool operator==(const WhoEnd&) const = default;
};
struct WhoisUser {
    std::string nick;
    std::string username;
    std::string host;
    std::string realname;
    bool operator==(const WhoisUser&) const = default;
};
struct WhoisServer {
    std::string nick;
    std::string server;
    std::string info;
    bool operator==(const WhoisServer&) const = default;
};
struct WhoisOperator {
    std::string nick;
    std::string text;
    bool operator==(const WhoisOperator&) const = default;
};
struct WhoisIdle {
    std::string nick;
    std::optional<std::uint64_t> idle_seconds;
    std::optional<std::uint64_t> signon;
    bool operator==(const WhoisIdle&) const = default;
};
struct WhoisChannels {
    std::string nick;
    std::vector<std::string> channels;
    bool operator==(const WhoisChannels&) const = default;
};
struct WhoisAccount {
    std::string nick;
    std::string account;
    bool operator==(const WhoisAccount&) const = default;
};
struct WhoisSecure {
    std::string nick;
    std::string text;
    bool operator==(const WhoisSecure&) const = default;
};
struct WhoisEnd {
    std::string nick;
    bool operator==(const WhoisEnd&) const = default;
};
// The client ended the capability negotiation itself; `reason` says why.
struct CapNegotiationEnded {
    std::string reason;
    bool operator==(const CapNegotiationEnded&) const = default;
};
struct Ping {
    std::string token;
    bool operator==(const Ping&) const = default;
};
struct Raw {
    std::string text;
    bool operator==(const Raw&) const = default;
};
// The line as written, without its line end; the registration's PASS line
// is reported as "PASS" alone.
struct LineSent {
    std::string line;
    bool operator==(const LineSent&) const = default;
};
struct LineReceived {
    std::string line;
    bool operator==(const LineReceived&) const = default;
};

}  // namespace event

// What happened on a connection: made by the mapper from incoming lines, by
// the session for every line written and read, and by the connection worker.
using ClientEvent = std::variant<
    event::Registered, event::ISupport, event::NicknameInUse, event::ServerError, event::JoinFailed,
    event::UnknownCommand, event::UserAway, event::Invited, event::ServerNotice, event::ConnectionFailed, event::Disconnected, event::Reconnecting,
    event::ChannelMessage, event::PrivateMessage, event::ChannelNotice, event::PrivateNotice,
    event::ChannelAction, event::PrivateAction, event::CtcpRequest, event::CtcpReply, event::UserJoined,
    event::UserParted, event::UserKicked, event::UserQuit, event::NickChanged, event::ChannelModeChanged, event::ChannelModes,
    event::ChannelCreated, event::UserModeChanged, event::Topic, event::ChannelListStart,
    event::ChannelListEntry, event::ChannelListEnd, event::NamesReply, event::NamesEnd, event::WhoReply,
    event::WhoEnd, event::WhoisUser, event::WhoisServer, event::WhoisOperator, event::WhoisIdle,
    event::WhoisChannels, event::WhoisAccount, event::WhoisSecure, event::WhoisEnd, event::CapNegotiationEnded,
    event::Ping, event::Raw,
    event::LineSent, event::LineReceived>;

// A line whose command is PASS: its password never goes into an event or the log.
[[nodiscard]] bool is_pass_line(std::string_view line);

// The event's one-line text for the technical log (fixed Spanish templates).
[[nodiscard]] std::string format_client_event(const ClientEvent& event);

}  // namespace velorin::client
