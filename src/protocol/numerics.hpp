#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace velorin::protocol {

enum class NumericKind { Reply, Error, Unnamed };

// A three-digit reply code with its conventional name. The name points at a
// static text of the numeric table.
struct NumericReply {
    std::uint16_t code = 0;
    std::optional<std::string_view> name;
    NumericKind kind = NumericKind::Unnamed;

    bool operator==(const NumericReply&) const = default;
};

// The classification of a received command word: one of the 33 known words,
// a numeric with its reply, or any other word (ASCII upper-cased).
class CommandKind {
public:
    // Declared in this order; `Numeric` and `Other` carry a payload.
    enum Kind : std::uint8_t {
        Pass, Nick, User, Cap, Authenticate, Ping, Pong, Join, Part, Privmsg, Notice,
        Quit, Mode, Topic, Names, List, Who, Whois, Whowas, Away, Invite, Kick, Kill,
        Oper, Motd, Version, Time, Stats, Links, Admin, Info, Ison, Userhost,
        Numeric, Other,
    };

    [[nodiscard]] static CommandKind numeric(NumericReply reply);
    [[nodiscard]] static CommandKind other(std::string upper_text);

    [[nodiscard]] Kind kind() const { return kind_; }
    // The reply of a `Numeric`, null for every other kind.
    [[nodiscard]] const NumericReply* numeric_reply() const { return std::get_if<NumericReply>(&payload_); }
    // The upper-cased word of an `Other`, null for every other kind.
    [[nodiscard]] const std::string* other_text() const { return std::get_if<std::string>(&payload_); }

    bool operator==(const CommandKind&) const = default;
    friend bool operator==(const CommandKind& command, Kind kind) { return command.kind_ == kind; }

private:
    friend CommandKind classify_command(std::string_view command);

    CommandKind(Kind kind, std::variant<std::monostate, NumericReply, std::string> payload)
        : kind_(kind), payload_(std::move(payload)) {}

    Kind kind_;
    std::variant<std::monostate, NumericReply, std::string> payload_;
};

// The name of a code, absent for the codes the table does not know.
[[nodiscard]] std::optional<std::string_view> numeric_name(std::uint16_t code);
// Answers for 300 to 391 from a table indexed by code minus 300.
[[nodiscard]] std::optional<std::string_view> numeric_name_3xx(std::uint16_t code);

// A reply when the text is exactly three ASCII digits, nothing otherwise.
[[nodiscard]] std::optional<NumericReply> classify_numeric(std::string_view command);
[[nodiscard]] CommandKind classify_command(std::string_view command);

}  // namespace velorin::protocol
