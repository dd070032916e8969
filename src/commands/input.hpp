#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace velorin::commands {

// An empty line, or a command without an argument it needs.
struct Empty {
    bool operator==(const Empty&) const = default;
};
struct Help {
    bool operator==(const Help&) const = default;
};
struct Quit {
    std::string reason;
    bool operator==(const Quit&) const = default;
};
// "/join #a,#b key1,key2": the channels, then their keys matched by
// position (fewer keys than channels, or none, is usual). Empty items stay,
// so that the positions hold.
struct Join {
    std::vector<std::string> channels;
    std::vector<std::string> keys = {};
    bool operator==(const Join&) const = default;
};
struct Part {
    std::optional<std::string> channel;
    std::optional<std::string> reason;
    bool operator==(const Part&) const = default;
};
struct Msg {
    std::string target;
    std::string text;
    bool operator==(const Msg&) const = default;
};
struct Whois {
    std::string nick;
    bool operator==(const Whois&) const = default;
};
// "/raw" and every "/" command the parser does not know.
struct Raw {
    std::string line;
    bool operator==(const Raw&) const = default;
};
// A line that does not begin with "/".
struct Say {
    std::string text;
    bool operator==(const Say&) const = default;
};
struct Me {
    std::string text;
    bool operator==(const Me&) const = default;
};
struct List {
    bool operator==(const List&) const = default;
};

// "/topic [#channel] [text]": no channel means the active one, no text asks
// for the topic.
struct Topic {
    std::optional<std::string> channel;
    std::optional<std::string> text;
    bool operator==(const Topic&) const = default;
};
// "/kick [#channel] nick [reason]"; the nick is empty when none was typed.
struct Kick {
    std::optional<std::string> channel;
    std::string nick;
    std::optional<std::string> reason;
    bool operator==(const Kick&) const = default;
};
// "/away [text]": no text means back.
struct Away {
    std::optional<std::string> text;
    bool operator==(const Away&) const = default;
};
struct Notice {
    std::string target;
    std::string text;
    bool operator==(const Notice&) const = default;
};
struct Wallops {
    std::string text;
    bool operator==(const Wallops&) const = default;
};
struct Kill {
    std::string nick;
    std::string reason;
    bool operator==(const Kill&) const = default;
};

using InputCommand = std::variant<Empty, Help, Quit, Join, Part, Msg, Whois, Raw, Say, Me, List, Topic, Kick, Away,
                                  Notice, Wallops, Kill>;

// What the user submitted in the input line. Never fails.
[[nodiscard]] InputCommand parse_input(std::string_view line);

// The channel and reason of "/part [channel [reason]]".
[[nodiscard]] Part parse_part_args(std::string_view text);

}  // namespace velorin::commands
