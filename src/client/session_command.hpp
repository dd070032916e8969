#pragma once

#include "client/joins.hpp"
#include "config/error.hpp"
#include "transport/transport.hpp"
#include "util/result.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace velorin::client {

// What the GUI asks the connection worker to do on the open connection.
struct SessionCommand {
    struct ChannelMessage {
        std::string channel;
        std::string text;
        bool operator==(const ChannelMessage&) const = default;
    };
    struct PrivateMessage {
        std::string target;
        std::string text;
        bool operator==(const PrivateMessage&) const = default;
    };
    // "/me" to a channel or a nickname.
    struct Action {
        std::string target;
        std::string text;
        bool operator==(const Action&) const = default;
    };
    // One or more channels, each with its key if it has one.
    struct Join {
        std::vector<JoinRequest> channels;
        bool operator==(const Join&) const = default;
    };
    struct Part {
        std::string channel;
        std::optional<std::string> reason;
        bool operator==(const Part&) const = default;
    };
    // A line the user typed, sent unchanged.
    struct Raw {
        std::string line;
        bool operator==(const Raw&) const = default;
    };
    struct Quit {
        std::string reason;
        bool operator==(const Quit&) const = default;
    };
    struct List {
        bool operator==(const List&) const = default;
    };
    // Sets the channel's topic, or asks for it without a text.
    struct Topic {
        std::string channel;
        std::optional<std::string> text;
        bool operator==(const Topic&) const = default;
    };
    struct Kick {
        std::string channel;
        std::string nick;
        std::optional<std::string> reason;
        bool operator==(const Kick&) const = default;
    };
    // Marks the user away with the text, or back without one.
    struct Away {
        std::optional<std::string> text;
        bool operator==(const Away&) const = default;
    };
    // A NOTICE to a channel or a nickname, split and echoed like a message.
    struct Notice {
        std::string target;
        std::string text;
        bool operator==(const Notice&) const = default;
    };
    struct Kill {
        std::string nick;
        std::string reason;
        bool operator==(const Kill&) const = default;
    };
    struct Wallops {
        std::string text;
        bool operator==(const Wallops&) const = default;
    };
    // Ends the worker; carried out by the worker, never by the session.
    struct Disconnect {
        bool operator==(const Disconnect&) const = default;
    };

    using Variant = std::variant<ChannelMessage, PrivateMessage, Action, Join, Part, Raw, Quit, List, Topic, Kick, Away,
                                 Notice, Kill, Wallops, Disconnect>;

    Variant value;

    template <class T>
        requires std::is_constructible_v<Variant, T&&> && (!std::is_same_v<std::remove_cvref_t<T>, SessionCommand>)
    SessionCommand(T&& alternative) : value(std::forward<T>(alternative)) {}

    bool operator==(const SessionCommand&) const = default;
};

// The error of every fallible session operation.
struct ClientError {
    struct Config {
        config::ConfigError error;
        bool operator==(const Config&) const = default;
    };
    struct Transport {
        transport::TransportError error;
        bool operator==(const Transport&) const = default;
    };
    struct InvalidInput {
        std::string message;
        bool operator==(const InvalidInput&) const = default;
    };

    using Variant = std::variant<Config, Transport, InvalidInput>;

    Variant value;

    template <class T>
        requires std::is_constructible_v<Variant, T&&> && (!std::is_same_v<std::remove_cvref_t<T>, ClientError>)
    ClientError(T&& alternative) : value(std::forward<T>(alternative)) {}

    bool operator==(const ClientError&) const = default;
};

// "config error: ...", "transport error: ...", "invalid input: ...".
[[nodiscard]] std::string format_client_error(const ClientError& error);

// The message's wire line; one that would not stay one line is refused as
// invalid input, and nothing of it is sent.
[[nodiscard]] Result<std::string, ClientError> wire_line(const protocol::OutgoingMessage& message);

// Refuses a blank value ("{name} cannot be empty") and one holding CR or LF
// ("{name} cannot contain newlines"); a value that passes is used untrimmed.
[[nodiscard]] Result<void, ClientError> check_argument(std::string_view value, std::string_view name);

// Longest raw line the user may send, CR LF not counted.
inline constexpr std::size_t max_raw_line_bytes = 510;

// The checks execute_command makes on a command's arguments, without sending
// anything: the GUI makes them first, so a refused line stays where it was typed.
[[nodiscard]] Result<void, ClientError> check_command(const SessionCommand& command);

// Room kept for the host part of the ":nick!user@host " prefix the server
// puts in front of a relayed line; we cannot know the host it shows.
inline constexpr std::size_t relayed_host_allowance = 64;

// Bytes of text one PRIVMSG (an ACTION when `action`) to the target may carry
// so that the line the server relays, its prefix included, fits 512 bytes.
[[nodiscard]] std::size_t message_text_budget(std::string_view nick, std::string_view user, std::string_view target,
                                              bool action);

// Cuts the text into pieces of at most `budget` bytes that give back the text
// when joined: at the last space in the last fifth of a piece (the space stays
// with the earlier piece), else at the budget, never inside a UTF-8 character.
// A text that fits is one piece.
[[nodiscard]] std::vector<std::string_view> split_message_text(std::string_view text, std::size_t budget);

}  // namespace velorin::client
