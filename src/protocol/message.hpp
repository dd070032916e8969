#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velorin::protocol {

// One element of an IRCv3 tag block. The value is kept raw: escapes are not decoded.
struct MessageTag {
    std::string key;
    std::optional<std::string> value;

    bool operator==(const MessageTag&) const = default;
};

// The source of a line. Parts that would be empty are absent.
struct MessagePrefix {
    std::string raw;
    std::optional<std::string> nick;
    std::optional<std::string> user;
    std::optional<std::string> host;

    bool operator==(const MessagePrefix&) const = default;
};

// One received line. `params` holds the middle parameters only; the trailing
// parameter stays apart with its spaces.
struct IrcMessage {
    std::vector<MessageTag> tags;
    std::optional<MessagePrefix> prefix;
    std::string command;
    std::vector<std::string> params;
    std::optional<std::string> trailing;

    bool operator==(const IrcMessage&) const = default;
};

// Never fails: any text is a prefix.
[[nodiscard]] MessagePrefix parse_prefix(std::string_view text);

}  // namespace velorin::protocol
