#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace velorin::client {

// A request inside 0x01 bytes: the first word upper-cased and the trimmed rest.
struct CtcpMessage {
    std::string command;
    std::optional<std::string> args;

    bool operator==(const CtcpMessage&) const = default;
};

// Nothing when the text is not a CTCP request.
[[nodiscard]] std::optional<CtcpMessage> parse_ctcp(std::string_view text);

// The 0x01-wrapped answer to VERSION, PING or TIME; nothing for any other
// request. TIME tells `now`.
[[nodiscard]] std::optional<std::string> build_ctcp_reply(std::string_view command,
                                                          const std::optional<std::string>& args,
                                                          std::chrono::system_clock::time_point now);
// The same, TIME telling the system clock's time.
[[nodiscard]] std::optional<std::string> build_ctcp_reply(std::string_view command,
                                                          const std::optional<std::string>& args);

}  // namespace velorin::client
